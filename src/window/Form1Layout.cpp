// Builds the elements of the main window at their places, in twips.
#include "DeviceCombo.h"
#include "Form1.h"
#include "MuteStrip.h"
#include "NoteName.h"
#include "PianoKeyboard.h"
#include "SelectionList.h"
#include "SystemFonts.h"
#include "Twips.h"
#include "ValueSlider.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFont>
#include <QFontMetrics>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>

#include <algorithm>

namespace {

constexpr unsigned int DarkBlue = 0x00C00000;
constexpr unsigned int LightBlue = 0x00FF8080;
constexpr unsigned int Navy = 0x00800000;
constexpr int ClientWidth = 9345;
constexpr int ClientHeight = 3420;

QString Css(unsigned int bgr) { return FromBgr(bgr).name(); }

// The Chinese captions ask for the font 黑体; a face of the system stands in
// for it where it is missing (SystemFonts.h).
QFont HeiTi(int pointSize, bool bold = false) {
    QFont font(system_fonts::CaptionFamily(), pointSize);
    font.setBold(bold);
    return font;
}

// The stand-in face may run wider than the one the title was laid out for:
// narrow it just enough that the whole title shows. Glyph advances are
// rounded per glyph, so the proportional first guess may still be too wide
// (Windows' font engines): narrow on until it fits.
QFont FittedFont(QFont font, const QString& text, int width) {
    const int needed = QFontMetrics(font).horizontalAdvance(text);
    if (needed <= width) return font;
    int stretch = std::max(50, 100 * width / needed);
    font.setStretch(stretch);
    while (stretch > 50 && QFontMetrics(font).horizontalAdvance(text) > width) font.setStretch(--stretch);
    return font;
}

template <typename Widget>
Widget* Place(Widget* widget, const char* name, QRect twipsRect) {
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(twipsRect);
    return widget;
}

QLabel* CaptionLabel(QWidget* parent, const char* name, const QString& text, QRect rect) {
    auto* label = Place(new QLabel(text, parent), name, rect);
    label->setStyleSheet(QStringLiteral("background-color: %1; color: white;").arg(Css(DarkBlue)));
    return label;
}

template <typename List = SelectionList>
List* ListBox(QWidget* parent, const char* name, QRect rect) {
    return Place(new List(parent), name, rect);
}

// Buttons work with the pointer only: a typed Space or Enter plays, it never
// presses a button.
QPushButton* Button(QWidget* parent, const char* name, const QString& text, QRect rect) {
    auto* button = Place(new QPushButton(text, parent), name, rect);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

QFrame* Line(QWidget* parent, const char* name, QRect rect) {
    auto* line = Place(new QFrame(parent), name, rect);
    line->setStyleSheet(QStringLiteral("background-color: %1;").arg(Css(LightBlue)));
    return line;
}

} // namespace

void Form1::BuildElements() {
    system_fonts::RegisterSubstitutes();

    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Tonwick1.0"));
    setWindowIcon(QIcon(QStringLiteral(":/tonwick.png")));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);

    mnu_File = menuBar()->addMenu(tr("File"));
    mnu_File->setObjectName(QStringLiteral("mnu_File"));
    mnu_Close = mnu_File->addAction(tr("关闭"));
    mnu_Close->setObjectName(QStringLiteral("mnu_Close"));

    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    client->setFixedSize(Px(ClientWidth), Px(ClientHeight));
    client->setAutoFillBackground(true);
    QPalette palette = client->palette();
    palette.setColor(QPalette::Window, FromBgr(DarkBlue));
    palette.setColor(QPalette::WindowText, Qt::white);
    client->setPalette(palette);
    setCentralWidget(client);

    Label3 = Place(new QLabel(QStringLiteral("LARK MIDI PIANO"), client), "Label3", TwipsRect(540, 60, 2655, 315));
    QFont titleFont(system_fonts::TitleFamily(), 18);
    titleFont.setBold(true);
    Label3->setFont(FittedFont(titleFont, Label3->text(), Label3->width()));
    Label3->setStyleSheet(QStringLiteral("background: transparent; color: %1;").arg(Css(LightBlue)));

    Command2 = Button(client, "Command2", tr("演奏家Lumo"), TwipsRect(4440, 180, 1455, 255));
    Command1 = Button(client, "Command1", QStringLiteral("Power"), TwipsRect(5940, 180, 735, 255));
    Command1->setStyleSheet(QStringLiteral("background-color: %1;").arg(Css(LightBlue)));

    const QString frameStyle = QStringLiteral("QFrame#%1 { background-color: %2; border: 2px groove #c0c0c0; }");
    Frame1 = Place(new QFrame(client), "Frame1", TwipsRect(240, 420, 6435, 555));
    Frame1->setStyleSheet(frameStyle.arg(QStringLiteral("Frame1"), Css(DarkBlue)));
    Label4[0] = CaptionLabel(Frame1, "Label4_0", tr("设备∶"), TwipsRect(120, 240, 915, 255));
    ComDevies = ListBox<DeviceCombo>(Frame1, "ComDevies", TwipsRect(660, 180, 2835, 300));
    Label4[1] = CaptionLabel(Frame1, "Label4_1", tr("乐器∶"), TwipsRect(3960, 240, 915, 255));
    ComSounds = ListBox(Frame1, "ComSounds", TwipsRect(4500, 180, 1815, 300));
    // The open list keeps the closed list's colours; its highlighted row is
    // navy, which white text reads well on. Items drawn by a styled delegate
    // follow the style sheet; the default one draws them as menu entries.
    const QString listStyle = QStringLiteral("QComboBox { background-color: %1; color: white; }"
                                             "QComboBox QAbstractItemView { background-color: %1; color: white; }"
                                             "QComboBox QAbstractItemView::item { padding: 1px 3px; }"
                                             "QComboBox QAbstractItemView::item:selected { background-color: %2; color: white; }")
                                  .arg(Css(LightBlue), Css(Navy));
    for (QComboBox* list : {static_cast<QComboBox*>(ComDevies), ComSounds}) {
        list->setItemDelegate(new QStyledItemDelegate(list));
        list->setStyleSheet(listStyle);
    }

    Frame2 = Place(new QFrame(client), "Frame2", TwipsRect(6780, 120, 2355, 855));
    Frame2->setStyleSheet(frameStyle.arg(QStringLiteral("Frame2"), Css(DarkBlue)));
    Label7 = CaptionLabel(Frame2, "Label7", tr("音调∶"), TwipsRect(120, 240, 915, 195));
    // A screen reader hears the transposition as the lowest key's pitch name.
    HScroll1 = Place(new ValueSlider(Frame2, [](int value) { return NoteName(value % 12); }), "HScroll1", TwipsRect(660, 180, 1035, 255));
    HScroll1->setRange(0, 63);
    Label2 = Place(new QLabel(QStringLiteral("Label2"), Frame2), "Label2", TwipsRect(1800, 180, 375, 255));
    Label2->setAlignment(Qt::AlignCenter);
    Label2->setStyleSheet(QStringLiteral("background-color: white; color: black; border: 1px solid black;"));
    Label5 = CaptionLabel(Frame2, "Label5", tr("音量∶"), TwipsRect(120, 540, 675, 195));
    HScroll2 = Place(new ValueSlider(Frame2), "HScroll2", TwipsRect(660, 540, 1575, 255));
    HScroll2->setRange(0, 127);
    for (QScrollBar* slider : {HScroll1, HScroll2}) {
        slider->setSingleStep(1);
        slider->setPageStep(1);
    }

    Label1 = Place(new MuteStrip(tr("消音板"), client), "Label1", TwipsRect(240, 1020, 8895, 315));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setStyleSheet(QStringLiteral("background-color: %1; color: white;").arg(Css(Navy)));

    BuildKeyboardArea(client);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setTimerType(Qt::PreciseTimer);
    Timer1->setInterval(100);

    NameElements();

    adjustSize();
    setFixedSize(size());
}

void Form1::BuildKeyboardArea(QWidget* client) {
    Line1 = Line(client, "Line1", QRect(Px(60), Px(1320), Px(9300 - 60) + 1, 1));
    Line2 = Line(client, "Line2", QRect(Px(9300), Px(1320), 1, Px(2280 - 1320) + 1));
    Line3 = Line(client, "Line3", QRect(Px(60), Px(1320), 1, Px(2280 - 1320) + 1));

    Picture1 = new PianoKeyboard(client);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->move(Px(120), Px(1380));
    Picture1->setFocusPolicy(Qt::StrongFocus);

    Combo2 = ListBox(client, "Combo2", TwipsRect(2310, 2505, 5115, 360));
    Combo1 = ListBox(client, "Combo1", TwipsRect(2310, 2910, 5115, 360));
    for (QComboBox* combo : {Combo2, Combo1}) {
        combo->setFont(HeiTi(12));
        // The toolkit's own colours, open and closed: not the white text
        // the window area passes on to its children. Every role is marked
        // as set, or the inherited ones would still win.
        QPalette own = QApplication::palette(combo);
        own.setResolveMask(~QPalette::ResolveMask(0));
        combo->setPalette(own);
    }
}
