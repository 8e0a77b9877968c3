// Draws the program's own pictures into src/app/pictures. Run once by hand when a picture changes:
//   c++ -std=c++20 -fPIC scripts/make-pictures.cpp $(pkg-config --cflags --libs Qt6Gui) -o /tmp/make-pictures
//   QT_QPA_PLATFORM=offscreen /tmp/make-pictures src/app/pictures
#include <QDir>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>
#include <functional>

namespace {

using Drawing = std::function<void(QPainter&)>;

// Paints one picture and writes it into the folder. Returns false after naming the path on
// standard error, so that main can go on with the other pictures.
bool save(
    const QString& folder, const QString& name, QSize size, const QColor& background, const Drawing& draw)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so the whole picture is filled before anything is
    // drawn; the icons pass a transparent background.
    image.fill(background);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter);
    // The painter must let go of the image before it is saved.
    painter.end();
    const QString path = QDir(folder).filePath(name);
    // QImage takes the format from the name's suffix and does not make the folder, which must
    // therefore exist already.
    if (!image.save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

// Round caps reach half the pen's width beyond each end of a line, which matters when a stroke has
// to stay inside a 16-pixel icon.
QPen outline(const QColor& color, qreal width = 1.0)
{
    return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// A feather leaning to the right with its nib at nibTip; length is from the nib to the top.
void drawQuill(QPainter& p, QPointF nibTip, qreal length, const QColor& vane, const QColor& edge)
{
    // The shift and turn below apply to the feather alone; restore() at the end gives the caller
    // its own coordinates back.
    p.save();
    // With the origin at the nib, all the shapes below are fractions of length, and a negative y
    // runs up the shaft.
    p.translate(nibTip);
    // Qt turns clockwise for a positive angle, so the top goes right. For length 78 it ends about
    // 45 to the right of the nib and 64 above it.
    p.rotate(35);
    QPainterPath feather;
    // The vane starts 18% of the way up, which leaves the lower shaft bare; one curve climbs the
    // right side to the top and the other comes down the left.
    feather.moveTo(0, -length * 0.18);
    feather.cubicTo(length * 0.22, -length * 0.45, length * 0.16, -length * 0.85, 0, -length);
    feather.cubicTo(-length * 0.12, -length * 0.80, -length * 0.16, -length * 0.40, 0, -length * 0.18);
    p.setPen(outline(edge, length / 60));
    p.setBrush(vane);
    p.drawPath(feather);
    // The shaft is drawn after the vane so that it stays visible on top of it.
    p.setPen(outline(edge.darker(130), length / 40));
    p.drawLine(QPointF(0, 0), QPointF(0, -length * 0.95));
    // Six pairs of barbs, from 0.39 to 0.84 of the length, all within the vane.
    for (int i = 1; i < 7; ++i) {
        const qreal y = -length * (0.3 + i * 0.09);
        p.setPen(outline(edge, length / 90));
        p.drawLine(QPointF(0, y), QPointF(length * 0.09, y - length * 0.07));
        p.drawLine(QPointF(0, y), QPointF(-length * 0.07, y - length * 0.06));
    }
    p.restore();
}

void drawSplash(QPainter& p)
{
    // The gradient spans the splash height of 124 given in main; another size there needs the
    // numbers here changed too.
    QLinearGradient sky(0, 0, 0, 124);
    sky.setColorAt(0, QColor(250, 246, 232));
    sky.setColorAt(1, QColor(226, 214, 186));
    p.fillRect(QRect(0, 0, 299, 124), sky);
    p.setPen(outline(QColor(120, 90, 50), 2));
    p.setBrush(Qt::NoBrush);
    // The 2-wide pen is centred on the rectangle, so a rectangle set in by 1 puts the border flush
    // with the edges of the 299 by 124 picture.
    p.drawRect(QRectF(1, 1, 297, 122));
    // The ink pot the quill stands in.
    p.setPen(outline(QColor(20, 20, 40)));
    p.setBrush(QColor(30, 40, 90));
    p.drawRoundedRect(QRectF(26, 86, 40, 26), 6, 6);
    p.setBrush(QColor(60, 60, 70));
    p.drawRect(QRectF(36, 80, 20, 7));
    // Drawn after the pot's neck, which spans y 80 to 87, so the nib at y 84 shows in front of it.
    drawQuill(p, QPointF(46, 84), 78, QColor(255, 255, 255), QColor(90, 90, 110));
    // "Quillbox 1.5.6" on one baseline, the version smaller.
    QFont title(QStringLiteral("Liberation Serif"), 28, QFont::Bold);
    title.setItalic(true);
    const QFont version(QStringLiteral("Liberation Sans"), 13);
    // drawText with a point takes y as the baseline, so the two font sizes line up without further
    // measuring.
    const qreal baseline = 62;
    p.setFont(title);
    p.setPen(QColor(70, 40, 20));
    p.drawText(QPointF(90, baseline), QStringLiteral("Quillbox"));
    // The trailing space is measured as well, which sets the version one title-sized space after
    // the name.
    const qreal titleWidth = QFontMetricsF(title).horizontalAdvance(QStringLiteral("Quillbox "));
    p.setFont(version);
    p.setPen(QColor(110, 80, 50));
    p.drawText(QPointF(90 + titleWidth, baseline), QStringLiteral("1.5.6"));
    p.setFont(QFont(QStringLiteral("Liberation Sans"), 8));
    p.drawText(QRectF(92, 80, 200, 18), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("News of Orvania"));
}

// A handheld with a few news lines and a quill beside it, kept clear of the lower right corner
// where the about box puts its close button.
void drawAbout(QPainter& p)
{
    p.setPen(outline(QColor(20, 20, 20), 1.5));
    p.setBrush(QColor(90, 96, 104));
    p.drawRoundedRect(QRectF(18, 40, 70, 98), 10, 10);
    p.setBrush(Qt::black);
    p.drawRect(QRectF(26, 50, 54, 58));
    p.setPen(outline(QColor(153, 186, 150), 2));
    // Lines at y 58 to 98 stay within the screen, which spans 50 to 108; every second one is
    // shorter, like the uneven ends of text.
    for (int i = 0; i < 5; ++i) {
        const qreal y = 58 + i * 10;
        p.drawLine(QPointF(31, y), QPointF(i % 2 ? 64 : 74, y));
    }
    p.setPen(outline(QColor(30, 30, 30)));
    p.setBrush(QColor(140, 150, 160));
    p.drawEllipse(QPointF(53, 123), 7, 7);
    // The feather's top comes to about (140, 77), which leaves the right half of the 300-wide
    // picture free below the text.
    drawQuill(p, QPointF(100, 134), 70, QColor(235, 225, 200), QColor(160, 150, 120));

    p.setPen(QColor(230, 230, 230));
    p.setFont(QFont(QStringLiteral("Liberation Sans"), 16, QFont::Bold));
    p.drawText(QRectF(110, 14, 185, 30), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Quillbox v1.5.6"));
    p.setPen(QColor(170, 170, 170));
    p.setFont(QFont(QStringLiteral("Liberation Sans"), 8));
    p.drawText(QRectF(112, 44, 180, 16), Qt::AlignLeft | Qt::AlignVCenter,
        QStringLiteral("The daily news of Orvania"));
}

void drawOutFolder(QPainter& p)
{
    p.setPen(outline(QColor(140, 100, 20)));
    p.setBrush(QColor(250, 210, 90));
    // Points on half units centre a 1-wide pen on a pixel row or column, so straight edges stay
    // sharp despite antialiasing. The other 16-pixel icons do the same.
    QPolygonF folder({ { 1.5, 4.5 }, { 6, 4.5 }, { 7.5, 6 }, { 14.5, 6 }, { 14.5, 13.5 }, { 1.5, 13.5 } });
    p.drawPolygon(folder);
    p.setPen(outline(QColor(0, 110, 0), 1.6));
    // The shaft comes first, then two short strokes back from its tip at (12, 2.5) form the arrow
    // head.
    p.drawLine(QPointF(6, 10), QPointF(12, 2.5));
    p.drawLine(QPointF(12, 2.5), QPointF(8.5, 2.5));
    p.drawLine(QPointF(12, 2.5), QPointF(12, 6));
}

void drawPeriod(QPainter& p)
{
    p.setPen(outline(QColor(60, 60, 60)));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(1.5, 2.5, 13, 12));
    // The frame's stroke covers 1 to 2 across and 2 to 3 down, so the red band starts at (2, 3),
    // just inside it.
    p.fillRect(QRectF(2, 3, 12, 3), QColor(200, 40, 40));
    p.setPen(Qt::NoPen);
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 4; ++column) {
            // The marked days run on as in a calendar: the last cell of the first row, the whole
            // second row and the first cell of the third, six cells together.
            const bool inPeriod = row == 1 || (row == 0 && column == 3) || (row == 2 && column == 0);
            p.setBrush(inPeriod ? QColor(40, 90, 200) : QColor(170, 170, 170));
            // Steps of 2.8 and 2.5 put the last cell's far corner at (13.4, 13.6), still inside
            // the frame.
            p.drawRect(QRectF(3 + column * 2.8, 7 + row * 2.5, 2, 1.6));
        }
    }
}

void drawEconomic(QPainter& p)
{
    p.setPen(outline(QColor(120, 80, 0)));
    p.setBrush(QColor(240, 190, 40));
    p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    p.setPen(outline(QColor(128, 0, 0), 1.4));
    QPainterPath s;
    s.moveTo(10.5, 5);
    s.cubicTo(9, 3.5, 5.5, 4, 5.8, 6.2);
    s.cubicTo(6, 8, 10.4, 7.8, 10.3, 10);
    s.cubicTo(10.2, 12, 6.5, 12.3, 5.3, 10.8);
    // The S is an open path, and a brush left set would fill the area between its curves.
    p.setBrush(Qt::NoBrush);
    p.drawPath(s);
    p.drawLine(QPointF(8, 2.8), QPointF(8, 13.2));
}

void drawZimbits(QPainter& p)
{
    p.setPen(outline(QColor(0, 90, 0)));
    p.setBrush(QColor(120, 220, 120));
    QPolygonF gem({ { 8, 1.5 }, { 14.5, 6 }, { 8, 14.5 }, { 1.5, 6 } });
    p.drawPolygon(gem);
    p.setPen(outline(QColor(0, 70, 0), 1.4));
    // One polyline through four points draws the Z, so its corners are joined by the round pen.
    p.drawPolyline(QPolygonF({ { 5.5, 5.5 }, { 10.5, 5.5 }, { 5.5, 10.5 }, { 10.5, 10.5 } }));
}

void drawHint(QPainter& p)
{
    p.setPen(outline(QColor(120, 110, 0)));
    p.setBrush(QColor(255, 240, 90));
    QPainterPath bulb;
    bulb.addEllipse(QRectF(3, 1.5, 10, 9.5));
    p.drawPath(bulb);
    p.setBrush(QColor(150, 150, 160));
    p.setPen(outline(QColor(70, 70, 80)));
    // The socket starts at y 10.5, above the bulb's lower edge at 11, and is drawn later to cover
    // that edge.
    p.drawRect(QRectF(5.5, 10.5, 5, 4));
    p.drawLine(QPointF(5.5, 12.5), QPointF(10.5, 12.5));
}

void drawPage(QPainter& p, QRectF page, const QColor& edge)
{
    p.setPen(outline(edge));
    p.setBrush(Qt::white);
    p.drawRect(page);
    p.setPen(outline(QColor(150, 150, 170)));
    // The rules start 2.5 below the top edge and stop more than 1 short of the bottom: a page from
    // 1.5 to 11.5 gets them at 4, 6.5 and 9.
    for (qreal y = page.top() + 2.5; y < page.bottom() - 1; y += 2.5)
        p.drawLine(QPointF(page.left() + 2, y), QPointF(page.right() - 2, y));
}

void drawCopy(QPainter& p)
{
    drawPage(p, QRectF(1.5, 1.5, 8, 10), QColor(110, 0, 110));
    // The second page is drawn last, so its white fill hides the corner of the first that lies
    // beneath it.
    drawPage(p, QRectF(6.5, 4.5, 8, 10), QColor(110, 0, 110));
}

void drawCross(QPainter& p, QRectF box, qreal width)
{
    // Both dark strokes go down before either red one; the extra 1.2 of width leaves a rim of 0.6
    // on each side and no dark line through the middle.
    p.setPen(outline(QColor(110, 0, 0), width + 1.2));
    p.drawLine(box.topLeft(), box.bottomRight());
    p.drawLine(box.topRight(), box.bottomLeft());
    p.setPen(outline(QColor(235, 40, 40), width));
    p.drawLine(box.topLeft(), box.bottomRight());
    p.drawLine(box.topRight(), box.bottomLeft());
}

void drawRemove(QPainter& p)
{
    drawPage(p, QRectF(1.5, 1.5, 9, 12), QColor(80, 80, 80));
    drawCross(p, QRectF(8, 8, 6, 6), 1.6);
}

void drawInsert(QPainter& p)
{
    drawPage(p, QRectF(1.5, 1.5, 9, 12), QColor(80, 80, 80));
    // The plus is built like the cross, dark strokes first; widths of 3.2 and 1.6 leave a rim of
    // 0.8.
    p.setPen(outline(QColor(0, 100, 0), 3.2));
    p.drawLine(QPointF(11.5, 8), QPointF(11.5, 14));
    p.drawLine(QPointF(8.5, 11), QPointF(14.5, 11));
    p.setPen(outline(QColor(60, 200, 60), 1.6));
    p.drawLine(QPointF(11.5, 8), QPointF(11.5, 14));
    p.drawLine(QPointF(8.5, 11), QPointF(14.5, 11));
}

void drawEdit(QPainter& p)
{
    p.save();
    // The pencil is drawn upright around the icon's centre and turned 45 degrees clockwise, which
    // brings its point from (0, 7) to the lower left, near (3, 13).
    p.translate(8, 8);
    p.rotate(45);
    p.setPen(outline(QColor(90, 60, 0)));
    p.setBrush(QColor(250, 200, 60));
    p.drawRect(QRectF(-2, -7, 4, 10));
    p.setBrush(QColor(240, 140, 150));
    p.drawRect(QRectF(-2, -8.5, 4, 1.5));
    p.setBrush(QColor(240, 220, 180));
    p.drawPolygon(QPolygonF({ { -2, 3 }, { 2, 3 }, { 0, 7 } }));
    p.restore();
}

void drawRemoveAction(QPainter& p)
{
    p.setPen(outline(QColor(60, 60, 60)));
    p.setBrush(QColor(230, 230, 240));
    // Rows 3 high, every 4 units, leave a gap of 1 between them.
    for (int row = 0; row < 3; ++row)
        p.drawRect(QRectF(1.5, 2.5 + row * 4, 9, 3));
    drawCross(p, QRectF(9, 8, 5.5, 5.5), 1.6);
}

// The program's icon: the handheld with its news lines and the quill across it, drawn on a
// 256-unit square so that every theme size is the same picture.
void drawIcon(QPainter& p, int size)
{
    // At size 16 the factor is 0.0625, so the 12-wide news lines come out 0.75 of a pixel wide,
    // while thinner strokes nearly vanish.
    p.scale(size / 256.0, size / 256.0);
    p.setPen(outline(QColor(20, 20, 20), 6));
    p.setBrush(QColor(90, 96, 104));
    p.drawRoundedRect(QRectF(40, 12, 150, 232), 26, 26);
    p.setBrush(Qt::black);
    p.drawRoundedRect(QRectF(58, 34, 114, 142), 6, 6);
    p.setPen(outline(QColor(153, 186, 150), 12));
    for (int i = 0; i < 4; ++i) {
        const qreal y = 62 + i * 30;
        p.drawLine(QPointF(76, y), QPointF(i % 2 ? 128 : 152, y));
    }
    p.setPen(outline(QColor(30, 30, 30), 5));
    p.setBrush(QColor(140, 150, 160));
    p.drawEllipse(QPointF(115, 210), 17, 17);
    // The nib sits just below the handheld's lower edge and the top reaches about (231, 101), so
    // the quill crosses the body and sticks out on its right.
    drawQuill(p, QPointF(128, 248), 180, QColor(250, 244, 226), QColor(150, 135, 100));
}

} // namespace

int main(int argc, char** argv)
{
    // Needed before any text is drawn, since Qt's fonts depend on it. It also takes Qt's own
    // options out of argc, so the count below sees only the program's arguments.
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-pictures <output folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QSize icon(16, 16);
    // Each row is passed to save() as it stands; the sizes must match the coordinates used in the
    // drawing functions, which do not scale.
    const struct {
        const char* name;
        QSize size;
        QColor background;
        Drawing draw;
    } pictures[] = {
        { "splash.png", { 299, 124 }, Qt::white, drawSplash },
        { "about.png", { 300, 150 }, QColor(53, 53, 53), drawAbout },
        { "out_folder.png", icon, Qt::transparent, drawOutFolder },
        { "period.png", icon, Qt::transparent, drawPeriod },
        { "economic.png", icon, Qt::transparent, drawEconomic },
        { "zimbits.png", icon, Qt::transparent, drawZimbits },
        { "hint.png", icon, Qt::transparent, drawHint },
        { "copy.png", icon, Qt::transparent, drawCopy },
        { "remove.png", icon, Qt::transparent, drawRemove },
        { "insert.png", icon, Qt::transparent, drawInsert },
        { "edit.png", icon, Qt::transparent, drawEdit },
        { "remove_action.png", icon, Qt::transparent, drawRemoveAction },
    };
    bool allSaved = true;
    // save() stands to the left of && so that it runs even after an earlier failure; the other way
    // round, one failed picture would skip all those after it.
    for (const auto& picture : pictures)
        allSaved
            = save(folder, QString::fromLatin1(picture.name), picture.size, picture.background, picture.draw)
            && allSaved;
    // The hicolor theme sizes the desktop menu and the window list pick from.
    for (const int size : { 16, 22, 24, 32, 48, 64, 128, 256 })
        allSaved = save(folder, QStringLiteral("quillbox-%1.png").arg(size), QSize(size, size),
                       Qt::transparent, [size](QPainter& p) { drawIcon(p, size); })
            && allSaved;
    // One failed picture is enough for exit code 1; a wrong call has already left with 2.
    return allSaved ? 0 : 1;
}
