/*
 * Saves the main window's place, splitter sizes and column widths in the settings, and puts back
 * those that still suit the window and the screens. Each part is checked by itself, so one that
 * does not fit leaves the others to be restored. Widgets are found by object name and must exist
 * before either method runs. restore() only answers whether to maximise; the caller has to do it.
 */
#include "app/WindowLayout.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QMainWindow>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QTableView>
#include <QTreeView>

#include <algorithm>
#include <numeric>

namespace qb {

namespace {

// The views whose column widths are kept, by object name.
const char* const ColumnViews[] = { "MessGrid", "DBGrid2", "ProblemsList" };

// Null when the window has no such view; both callers then skip the name.
QHeaderView* headerOf(const QMainWindow& window, const char* name)
{
    if (const auto* table = window.findChild<QTableView*>(name))
        return table->horizontalHeader();
    if (const auto* tree = window.findChild<QTreeView*>(name))
        return tree->header();
    return nullptr;
}

QList<int> toInts(const QVariantList& values)
{
    QList<int> ints;
    for (const QVariant& value : values)
        ints << value.toInt();
    return ints;
}

QVariantList toVariants(const QList<int>& ints)
{
    QVariantList values;
    for (int value : ints)
        values << value;
    return values;
}

// All the sizes together within `room` (a hidden part has none).
bool fits(const QList<int>& sizes, int room)
{
    // Sizes 300, 0 and 200 make 500 and fit a room of 768; a negative size or a list of zeros does
    // not.
    const int total = std::accumulate(sizes.begin(), sizes.end(), 0);
    return std::all_of(sizes.begin(), sizes.end(), [](int size) { return size >= 0; }) && total > 0
        && total <= room;
}

// The whole rectangle must lie within one screen, so a place that straddles two is refused.
bool fitsAScreen(const QRect& place)
{
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen->availableGeometry().contains(place))
            return true;
    return false;
}

QSize largestScreen()
{
    // Width and height grow separately: screens of 1920x1080 and 1200x1600 give 1920x1600.
    QSize largest;
    for (const QScreen* screen : QGuiApplication::screens())
        largest = largest.expandedTo(screen->availableGeometry().size());
    return largest;
}

} // namespace

WindowLayout::WindowLayout(QSettings& settings)
    : settings_(settings)
{
}

bool WindowLayout::restore(QMainWindow& window) const
{
    const QSize screen = largestScreen();
    if (auto* splitter = window.findChild<QSplitter*>("Splitter1")) {
        const QList<int> sizes = toInts(settings_.value("Splitter1/sizes").toList());
        // A count that differs from the splitter's parts means the sizes belong to another
        // arrangement.
        if (sizes.size() == splitter->count() && fits(sizes, screen.height()))
            splitter->setSizes(sizes);
    }
    for (const char* name : ColumnViews) {
        QHeaderView* header = headerOf(window, name);
        const QList<int> widths = toInts(settings_.value(QStringLiteral("%1/widths").arg(name)).toList());
        if (!header || widths.size() != header->count() || !fits(widths, screen.width()))
            continue;
        for (int column = 0; column < header->count(); ++column)
            header->resizeSection(column, widths[column]);
    }
    // With nothing kept this is a null rectangle, which is not valid, so the first start answers
    // true.
    const QRect place = settings_.value("window/place").toRect();
    if (!place.isValid() || !fitsAScreen(place))
        return true;
    window.setGeometry(place);
    return settings_.value("window/maximised", true).toBool();
}

void WindowLayout::save(const QMainWindow& window)
{
    // The normal geometry is the size the window returns to from maximised; geometry() would give
    // the maximised one.
    settings_.setValue("window/place", window.normalGeometry());
    settings_.setValue("window/maximised", window.isMaximized());
    if (const auto* splitter = window.findChild<QSplitter*>("Splitter1"))
        settings_.setValue("Splitter1/sizes", toVariants(splitter->sizes()));
    for (const char* name : ColumnViews) {
        const QHeaderView* header = headerOf(window, name);
        if (!header)
            continue;
        QList<int> widths;
        for (int column = 0; column < header->count(); ++column)
            widths << header->sectionSize(column);
        settings_.setValue(QStringLiteral("%1/widths").arg(name), toVariants(widths));
    }
    settings_.sync();
}

} // namespace qb
