#pragma once

#include <QColor>
#include <QString>

class QAction;
class QWidget;

namespace qb {

class ShapedButton;

// The main window's tool buttons: at rest the face colour and no gradient, their second colour
// as given, focus staying in the grids.
ShapedButton* toolButton(QWidget* parent, const char* name, const QString& caption, const QColor& color1,
    const char* picture = nullptr);
// A button with a caption of its own that runs `command` on a click, showing the command's tooltip
// (what it does and its key).
ShapedButton* runOnClick(ShapedButton* button, QAction* command);
// The UP and DN triangles; a DN triangle is turned by 180 degrees.
ShapedButton* triangleButton(QWidget* parent, const char* name, bool down);

// Hovering over "CREATE" lights it up; every other tool button only switches its gradient.
void IAeverButton1MouseEnter(ShapedButton* sender);
void IAeverButton1MouseExit(ShapedButton* sender);
void IAeverButton13MouseEnter(ShapedButton* sender);
void IAeverButton13MouseExit(ShapedButton* sender);
// Binds the hover handlers of "CREATE" (`create` true) or of any other tool button.
void bindHover(ShapedButton* button, bool create = false);

} // namespace qb
