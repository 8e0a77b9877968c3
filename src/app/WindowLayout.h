#pragma once

class QMainWindow;
class QSettings;

namespace qb {

// The main window's layout as the editor left it: its size and place, the splitter between the grids
// and the columns of the grids and of the Problems list, kept per user and brought back at the next
// start where it fits the screen (a layout from a bigger screen is left out).
class WindowLayout {
public:
    explicit WindowLayout(QSettings& settings);

    // Restores what was kept and fits; true when the window is to open maximised (as it does the first
    // time, and when the kept size and place do not fit any screen).
    bool restore(QMainWindow& window) const;
    void save(const QMainWindow& window);

private:
    QSettings& settings_;
};

} // namespace qb
