// The window as a screen reader finds it, through Qt's accessibility
// interfaces (what the AT-SPI and UI Automation bridges pass on): every
// control's name, role and value, the board's 65 keys and the mute strip
// with their press actions.
#include "WindowFixture.h"

#include "KeyName.h"
#include "PianoKeyboard.h"

#include <gmock/gmock.h>

#include <QAccessible>
#include <QAbstractItemView>

#include <set>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

constexpr int Transpose = 36;

// Qt's interfaces are there whether or not a screen reader runs; on the
// offscreen platform no bridge is active, so the change events they send a
// screen reader are checked over AT-SPI (tests/screenreader).
struct AccessibilityFixture : WindowFixture {
    // Looks the widget up by object name through the fixture's Find and returns Qt's accessible
    // interface for it, the object a screen reader would be handed for that control.
    QAccessibleInterface* Element(const char* name) const {
        return QAccessible::queryAccessibleInterface(Find<QWidget>(name));
    }
    // The board's keys are its accessible children in board order, so child index k is key k; the
    // 65-key test requires index and key number to agree both ways.
    QAccessibleInterface* Key(int key) const { return Element("Picture1")->child(key); }

    // ASSERT in a void helper returns only from the helper, so a caller goes on after a failed
    // check; each assertion still marks the test failed, and an element lacking the press action
    // is never triggered.
    static void Press(QAccessibleInterface* element) {
        ASSERT_NE(element->actionInterface(), nullptr);
        ASSERT_TRUE(element->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
        element->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    }

    // Builds a MIDI short message as the platform records it: status in the low byte, note in the
    // second, velocity in the third. NoteOff(60) is 0x3C80 with velocity zero; NoteOn(60) is
    // 0x3F3C90, where 63 is the volume slider's value at open.
    static std::uint32_t NoteOff(int note) { return 0x80u | static_cast<std::uint32_t>(note) << 8; }
    static std::uint32_t NoteOn(int note, int velocity = 63) {
        return 0x90u | static_cast<std::uint32_t>(note) << 8 | static_cast<std::uint32_t>(velocity) << 16;
    }
};

TEST_F(AccessibilityFixture, EveryControlIsNamedByItsCaptionWithItsRoleAndValue) {
    Open();
    // The instrument list's value must equal entry 44, so that is the entry selected at open; an
    // empty entry would make the value check prove nothing.
    const QString instrument = Find<QComboBox>("ComSounds")->itemText(44);
    ASSERT_FALSE(instrument.isEmpty());
    struct Case {
        const char* element;
        const char* name;
        QAccessible::Role role;
        QString value;
    };
    // Each case is object name, accessible name, role and value; an empty value stands for
    // controls that have none. The pitch slider's value is the pitch name ("C"), the volume
    // slider's the plain number.
    const std::vector<Case> cases = {
        {"ComDevies", "设备", QAccessible::ComboBox, QStringLiteral("Built-in synthesizer")},
        {"ComSounds", "乐器", QAccessible::ComboBox, instrument},
        {"HScroll1", "音调", QAccessible::Slider, QStringLiteral("C")},
        {"HScroll2", "音量", QAccessible::Slider, QStringLiteral("63")},
        {"Combo2", "键位", QAccessible::ComboBox, Find<QComboBox>("Combo2")->itemText(0)},
        {"Combo1", "音域", QAccessible::ComboBox, Find<QComboBox>("Combo1")->itemText(1)},
        {"Picture1", "钢琴键盘", QAccessible::Grouping, QString()},
        {"Label1", "消音板", QAccessible::PushButton, QString()},
        {"Command2", "演奏家Lumo", QAccessible::PushButton, QString()},
        {"Command1", "Power", QAccessible::PushButton, QString()},
    };
    // SCOPED_TRACE tags every failure inside the loop with the object name, so a failure says
    // which control it was.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        QAccessibleInterface* element = Element(c.element);
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(element->text(QAccessible::Name), QString::fromUtf8(c.name));
        EXPECT_EQ(element->role(), c.role);
        EXPECT_EQ(element->text(QAccessible::Value), c.value);
    }
    // Where the value is a text, the description carries it too (Qt's AT-SPI
    // bridge passes no value text on).
    EXPECT_EQ(Element("ComSounds")->text(QAccessible::Description), instrument);
    EXPECT_EQ(Element("HScroll1")->text(QAccessible::Description), QStringLiteral("C"));

    // The captions on screen are as they were.
    EXPECT_EQ(Find<QLabel>("Label4_0")->text(), QStringLiteral("设备∶"));
    EXPECT_EQ(Find<QLabel>("Label7")->text(), QStringLiteral("音调∶"));
    EXPECT_EQ(Find<QLabel>("Label1")->text(), QStringLiteral("消音板"));
    EXPECT_EQ(Find<QLabel>("Label2")->text(), QStringLiteral("C"));
}

// Walks the tree a screen reader walks, from the window down.
void CollectUnnamedFocusable(QAccessibleInterface* element, std::vector<QString>& unnamed, int depth = 0) {
    // A null child is skipped, and the depth limit ends the walk even if a child leads back to an
    // ancestor.
    if (!element || depth > 20) return;
    const QAccessible::State state = element->state();
    // Only elements that can take the focus and are visible must be named; a name of spaces alone
    // counts as none.
    if (state.focusable && !state.invisible && element->text(QAccessible::Name).trimmed().isEmpty()) {
        // Elements with no QObject behind them are listed as "(item)", since they have no object
        // name to report.
        unnamed.push_back(element->object() ? element->object()->objectName() : QStringLiteral("(item)"));
    }
    for (int i = 0; i < element->childCount(); ++i) CollectUnnamedFocusable(element->child(i), unnamed, depth + 1);
}

TEST_F(AccessibilityFixture, NoFocusableObjectIsWithoutAName) {
    Open();
    std::vector<QString> unnamed;
    CollectUnnamedFocusable(QAccessible::queryAccessibleInterface(window.get()), unnamed);
    EXPECT_THAT(unnamed, IsEmpty());
    // And every widget that can take the focus is in that tree with a name.
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        // This pass starts from the widgets instead of the tree, so a focusable widget the walk
        // never reached is still checked; hidden widgets and those with NoFocus are skipped.
        if (widget->focusPolicy() == Qt::NoFocus || !widget->isVisible()) continue;
        EXPECT_FALSE(QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name).isEmpty())
            << widget->objectName().toStdString() << " (" << widget->metaObject()->className() << ")";
    }
}

TEST_F(AccessibilityFixture, SlidersTakeValuesAsTheUsersMoveDoesAndSayThem) {
    Open();
    // The value interface works in raw slider steps (0 to 63, step 1) while the text value is the
    // pitch name; setting 37 must move the performance's transposition to 37 and turn label, value
    // and description into "C#".
    QAccessibleValueInterface* transpose = Element("HScroll1")->valueInterface();
    ASSERT_NE(transpose, nullptr);
    EXPECT_EQ(transpose->currentValue().toInt(), Transpose);
    EXPECT_EQ(transpose->minimumValue().toInt(), 0);
    EXPECT_EQ(transpose->maximumValue().toInt(), 63);
    EXPECT_EQ(transpose->minimumStepSize().toInt(), 1);
    transpose->setCurrentValue(37);
    EXPECT_EQ(window->Performance().Transpose(), 37);
    EXPECT_EQ(Find<QLabel>("Label2")->text(), QStringLiteral("C#"));
    EXPECT_EQ(Element("HScroll1")->text(QAccessible::Value), QStringLiteral("C#"));
    EXPECT_EQ(Element("HScroll1")->text(QAccessible::Description), QStringLiteral("C#"));

    QAccessibleValueInterface* volume = Element("HScroll2")->valueInterface();
    ASSERT_NE(volume, nullptr);
    // The volume slider's raw value becomes the velocity of later notes, and its text value is the
    // number itself.
    volume->setCurrentValue(100);
    EXPECT_EQ(window->Performance().Velocity(), 100);
    EXPECT_EQ(Element("HScroll2")->text(QAccessible::Value), QStringLiteral("100"));
}

TEST_F(AccessibilityFixture, ListsOpenThroughTheirActionAndOfferTheirEntries) {
    Open();
    QAccessibleInterface* sounds = Element("ComSounds");
    auto* list = Find<QComboBox>("ComSounds");
    // The combo box exposes exactly one child, its popup list view, so a screen reader reaches the
    // entries through it.
    ASSERT_EQ(sounds->childCount(), 1);
    QAccessibleInterface* entries = sounds->child(0);
    ASSERT_NE(entries, nullptr);
    EXPECT_EQ(entries->object(), list->view());
    EXPECT_EQ(sounds->indexOfChild(entries), 0);
    EXPECT_TRUE(sounds->state().collapsed);

    // The show-menu action toggles the popup: the first call opens it (state expanded), the second
    // closes it. qWaitFor processes events until the condition holds or its timeout passes, since
    // the popup appears and disappears through the event loop.
    sounds->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->view()->isVisible(); }));
    EXPECT_TRUE(sounds->state().expanded);
    sounds->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !list->view()->isVisible(); }));

    // A new choice is the new value and description.
    window->SelectInstrumentEntry(3);
    EXPECT_EQ(sounds->text(QAccessible::Value), list->itemText(3));
    EXPECT_EQ(sounds->text(QAccessible::Description), list->itemText(3));
}

TEST_F(AccessibilityFixture, TheBoardHas65KeysNamedByPitchPlacedWhereTheyAreDrawn) {
    Open();
    auto* board = Find<PianoKeyboard>("Picture1");
    QAccessibleInterface* boardElement = Element("Picture1");
    ASSERT_EQ(boardElement->childCount(), 65);
    EXPECT_EQ(Key(0)->text(QAccessible::Name), QStringLiteral("C2"));
    EXPECT_EQ(Key(25)->text(QAccessible::Name), QStringLiteral("升C4 黑键"));
    EXPECT_EQ(Key(64)->text(QAccessible::Name), QStringLiteral("E7"));
    std::set<QString> names;
    for (int key = 0; key < 65; ++key) {
        SCOPED_TRACE(key);
        QAccessibleInterface* element = Key(key);
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(element->role(), QAccessible::PushButton);
        EXPECT_EQ(element->parent(), boardElement);
        EXPECT_EQ(boardElement->indexOfChild(element), key);
        // Asking for the same key twice must return the same pointer, so a screen reader holding a
        // key's interface keeps talking to one object.
        EXPECT_EQ(element, Key(key)) << "one interface per key";
        const QRect drawn = PianoKeyboard::KeyRect(key);
        // The key's screen rectangle is the drawn rectangle in board coordinates, moved by mapping
        // its top-left corner to global coordinates, with the size unchanged.
        EXPECT_EQ(element->rect(), QRect(board->mapToGlobal(drawn.topLeft()), drawn.size()));
        // A hit test at a key's own center must return that key and no other child.
        EXPECT_EQ(boardElement->childAt(element->rect().center().x(), element->rect().center().y()), element);
        EXPECT_FALSE(element->state().focusable) << "keys never show a focus";
        EXPECT_FALSE(element->state().invisible);
        // The "黑键" suffix ("black key" in the English text) is present exactly when the drawn key
        // is black.
        EXPECT_EQ(element->text(QAccessible::Name).endsWith(QStringLiteral("黑键")), PianoKeyboard::IsBlackKey(key));
        names.insert(element->text(QAccessible::Name));
    }
    EXPECT_EQ(names.size(), 65u);
}

TEST_F(AccessibilityFixture, AKeysPressActionStrikesItAsAClickDoesAndShowsNothing) {
    Open();
    auto* board = Find<PianoKeyboard>("Picture1");
    // The window image taken before the press is compared afterwards, so any highlight drawn by
    // the press action would fail the test.
    const QImage before = window->grab().toImage();
    WaitForRestrike();
    Forget();

    Press(Key(24));
    // Slot 0's previous key (0 at start) is released first.
    EXPECT_THAT(platform.Words(), ElementsAre(NoteOff(Transpose), NoteOn(Transpose + 24)));
    EXPECT_EQ(window->Performance().LastKey(0), 24);
    EXPECT_EQ(window->grab().toImage(), before) << "no key is highlighted";

    // Pressed again before the button poll: ignored, as a second click is.
    Press(Key(24));
    // Forget emptied the recorded words, so the two words of the first press are all that is
    // there; the second press added none.
    EXPECT_EQ(platform.Words().size(), 2u);
    // After the poll it sounds again; another key cuts it.
    WaitForRestrike();
    Press(Key(24));
    // After the restrike the words grow by four: key 24 releases and strikes note 60 again, then
    // key 31 releases 60 and sounds 36 + 31 = 67.
    Press(Key(31));
    EXPECT_THAT(platform.Words(), ElementsAre(NoteOff(Transpose), NoteOn(Transpose + 24), NoteOff(Transpose + 24),
                                              NoteOn(Transpose + 24), NoteOff(Transpose + 24), NoteOn(Transpose + 31)));

    // The computer keys still play, and the board kept the focus.
    EXPECT_EQ(QApplication::focusWidget(), board);
    Forget();
    Type(Qt::Key_5);
    EXPECT_EQ(NoteOns().size(), 1u);
}

TEST_F(AccessibilityFixture, TheMuteStripsPressSilencesEveryKey) {
    Open();
    Forget();
    Press(Element("Label1"));
    const std::vector<std::uint32_t> words = platform.Words();
    // One note-off for each key in board order, from 36 for key 0 to 100 for key 64, with nothing
    // else sent.
    ASSERT_EQ(words.size(), 65u);
    for (int k = 0; k < 65; ++k) EXPECT_EQ(words[static_cast<std::size_t>(k)], NoteOff(Transpose + k)) << k;
}

TEST_F(AccessibilityFixture, KeyNamesFollowTheTransposition) {
    Open();
    window->SetTransposeSlider(37);
    // At transposition 37 key 0 sounds C sharp 2. Key 1 is named "D2 黑键": the pitch follows the
    // transposition while "black key" follows the drawn key.
    EXPECT_EQ(Key(0)->text(QAccessible::Name), QStringLiteral("升C2"));
    EXPECT_EQ(Key(1)->text(QAccessible::Name), QStringLiteral("D2 黑键"));
    EXPECT_EQ(Key(64)->text(QAccessible::Name), QStringLiteral("F7"));

    // The name says what sounds.
    WaitForRestrike();
    Forget();
    // Key 23 at transposition 37 sounds 60, and both the pitch-name helper and the key's
    // accessible name call it C4.
    Press(Key(23));
    EXPECT_THAT(NoteOns(), ElementsAre(37 + 23));
    EXPECT_EQ(PitchName(37 + 23), QStringLiteral("C4"));
    EXPECT_EQ(Key(23)->text(QAccessible::Name), QStringLiteral("C4"));
}

} // namespace
