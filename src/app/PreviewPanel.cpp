/*
 * Builds a picture of the handheld's screen from Qt widgets at fixed pixel positions and fills it
 * with text it is handed. The constructor creates the widgets once; later calls change only text,
 * colours, position or visibility. Memo lines and the hint strip's label are converted from Cp1252
 * bytes, while the hint panel's caption is read as UTF-8. A click on the bottom line goes out as a
 * signal through the event filter, so turning the page is left to whoever is connected.
 */
#include "app/PreviewPanel.h"

#include "widgets/Cp1252.h"
#include "widgets/PieGauge.h"

#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>

namespace qb {

namespace {

// Sizes are in pixels, not points, so that the text fits the fixed geometry whatever the screen's
// resolution.
QFont pixelFont(const QString& family, int pixels, bool bold = false)
{
    QFont font(family);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// A label paints with WindowText and Window, a text edit with Text and Base; setting both pairs
// lets one helper serve both kinds of widget.
void setColours(QWidget* widget, const QColor& text, const QColor& background)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Window, background);
    palette.setColor(QPalette::Base, background);
    widget->setPalette(palette);
    // A label does not fill its own background unless told to, so the Window colour would not
    // show.
    widget->setAutoFillBackground(true);
}

QLabel* screenLine(QWidget* parent, const char* name, const QString& text, const QColor& colour, QRect place)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(pixelFont("Liberation Sans", 11, true));
    setColours(label, colour, Qt::black);
    label->setGeometry(place);
    return label;
}

} // namespace

PreviewPanel::PreviewPanel(QWidget* parent)
    : QWidget(parent)
{
    setObjectName("Panel4");
    setFixedWidth(241);

    Label3 = new QLabel("Preview message", this);
    Label3->setObjectName("Label3");
    Label3->move(20, 8);
    Label3->adjustSize(); // sized to its caption, as the label was
    Bevel5 = new QFrame(this);
    Bevel5->setObjectName("Bevel5");
    Bevel5->setFrameStyle(QFrame::Box | QFrame::Sunken);
    // The screen's pieces stack inside this frame, which spans y 26 to 161: the title at 30 to 43,
    // the memo at 44 to 143 and the prompt at 144 to 157. Moving one means moving the others.
    Bevel5->setGeometry(18, 26, 203, 135);
    Label1 = screenLine(this, "Label1", "Orvania News", QColor(192, 192, 192), { 21, 30, 196, 13 });

    OvMemo = new QPlainTextEdit(this);
    OvMemo->setObjectName("OvMemo");
    OvMemo->setReadOnly(true);
    OvMemo->setFrameStyle(QFrame::NoFrame);
    OvMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    OvMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    OvMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    OvMemo->setFont(pixelFont("Liberation Sans", 11));
    OvMemo->document()->setDocumentMargin(1);
    setColours(OvMemo, Qt::black, QColor(153, 186, 150));
    OvMemo->setGeometry(21, 44, 196, 99);

    Label2 = screenLine(
        this, "Label2", "<Press Enter to turn over a page>", QColor(128, 128, 128), { 21, 144, 196, 13 });
    Label2->setCursor(Qt::PointingHandCursor);
    // QLabel has no clicked signal, so the panel watches the label's events itself.
    Label2->installEventFilter(this);

    // Created after the screen's widgets, so it stacks above them, and its 213 by 143 pixels cover
    // the whole bevel when it is shown.
    Panel5 = new QLabel(this);
    Panel5->setObjectName("Panel5");
    Panel5->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel5->setAlignment(Qt::AlignCenter);
    Panel5->setFont(pixelFont("Liberation Sans", 12));
    Panel5->setAutoFillBackground(true);
    Panel5->setGeometry(14, 26, 213, 143);
    Panel5->hide();
    // A child of Panel5: its position counts from that panel's corner, and it shows and hides with
    // it.
    Label5 = new QLabel(Panel5);
    Label5->setObjectName("Label5");
    Label5->setAlignment(Qt::AlignCenter);
    Label5->setFont(pixelFont("Liberation Sans Narrow", 11));
    Label5->setAutoFillBackground(true);
    Label5->setGeometry(15, 86, 188, 19);

    SiteGauge = new PieGauge(this);
    SiteGauge->setObjectName("SiteGauge");
    SiteGauge->setForegroundColor(Qt::white);
    SiteGauge->setBackgroundColor(QColor(64, 0, 128));
    SiteGauge->setMaxValue(10);
    SiteGauge->setGeometry(52, 176, 137, 49);
    SiteGauge->hide();
}

bool PreviewPanel::eventFilter(QObject* watched, QEvent* event)
{
    // Acts on the release of the left button and consumes it; everything else goes on to the base
    // class.
    if (watched == Label2 && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        emit nextPageClicked();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void PreviewPanel::setMemoLines(const std::vector<std::string>& lines)
{
    QStringList texts;
    for (const std::string& line : lines)
        texts << Cp1252::toQString(line);
    // Replaces the whole text, which also puts the view back at the first line.
    OvMemo->setPlainText(texts.join('\n'));
}

void PreviewPanel::showHintStrip(const HintStrip& strip)
{
    Panel5->setText(QString::fromStdString(strip.panelCaption));
    Label5->setText(Cp1252::toQString(strip.labelCaption));
    // Only the left edge and the width come from the strip; the row and height set in the
    // constructor stay. Showing the panel is a separate call, setHintPanelVisible.
    Label5->setGeometry(strip.left, Label5->y(), strip.width, Label5->height());
    QPalette palette = Label5->palette();
    palette.setColor(QPalette::Window, strip.red ? Qt::red : Qt::white);
    Label5->setPalette(palette);
}

void PreviewPanel::setHintPanelVisible(bool visible)
{
    Panel5->setVisible(visible);
}

int PreviewPanel::hintPanelWidth() const
{
    return Panel5->width();
}

} // namespace qb
