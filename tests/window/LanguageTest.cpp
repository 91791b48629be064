// The window in its two languages: Chinese as written, English from the
// translation built into the program, chosen by the desktop's preferred
// interface language or by --lang.
#include "WindowFixture.h"

#include "KeyName.h"
#include "ReportedText.h"
#include "UiLanguage.h"

#include <QAccessible>
#include <QLocale>
#include <QMenuBar>
#include <QPushButton>

#include <cstdlib>
#include <string>

namespace {

// Only the first preferred language decides: "en-GB, zh-CN" gives English, while "zh-CN, en-US"
// and "de-DE, en-US" give Chinese. An empty list, C and POSIX give Chinese, and "eng-x" must not
// count as English, so the match is on the whole language code, not a prefix.
TEST(UiLanguageChoice, EnglishOnlyWhenTheFirstPreferredLanguageIsEnglish) {
    struct Case {
        QStringList uiLanguages;
        UiLanguage expected;
    };
    const std::vector<Case> cases = {
        {{QStringLiteral("en-US"), QStringLiteral("en")}, UiLanguage::English},
        {{QStringLiteral("en")}, UiLanguage::English},
        {{QStringLiteral("en-GB"), QStringLiteral("zh-CN")}, UiLanguage::English},
        {{QStringLiteral("zh-CN"), QStringLiteral("en-US")}, UiLanguage::Chinese},
        {{QStringLiteral("de-DE"), QStringLiteral("en-US")}, UiLanguage::Chinese},
        {{QStringLiteral("C")}, UiLanguage::Chinese},
        {{QStringLiteral("POSIX")}, UiLanguage::Chinese},
        // Not English: a language whose code merely starts with "en".
        {{QStringLiteral("eng-x")}, UiLanguage::Chinese},
        {{}, UiLanguage::Chinese},
    };
    for (const Case& c : cases) EXPECT_EQ(LanguageFor(c.uiLanguages), c.expected) << c.uiLanguages.join(u',').toStdString();
}

TEST(UiLanguageChoice, LangOptionNamesZhOrEnOnly) {
    // The option value is matched exactly and case-sensitively: only "zh" and "en" give a
    // language, and "EN", "zh_CN", an empty string or any other name give nullopt.
    EXPECT_EQ(LanguageNamed("zh"), UiLanguage::Chinese);
    EXPECT_EQ(LanguageNamed("en"), UiLanguage::English);
    for (const char* wrong : {"", "EN", "english", "zh_CN", "fr"}) EXPECT_EQ(LanguageNamed(wrong), std::nullopt) << wrong;
}

// Run by ctest with LANG set (TONWICK_EXPECTED_LANGUAGE says what it should give):
// what the program chooses from the desktop's locale, C.UTF-8 included.
TEST(DesktopLanguage, ChosenFromTheSystemLocale) {
    const char* expected = std::getenv("TONWICK_EXPECTED_LANGUAGE");
    // Without the variable the test is skipped. With it, the value is dereferenced as a language
    // name, so it must be "zh" or "en".
    if (!expected) GTEST_SKIP() << "run with a locale set by ctest";
    EXPECT_EQ(LanguageFor(QLocale::system().uiLanguages()), *LanguageNamed(expected))
        << QLocale::system().uiLanguages().join(u',').toStdString();
}

struct LanguageFixture : WindowFixture {
    // The window is destroyed before the language is set back to Chinese, so later tests in the
    // same process start in Chinese whatever this test chose.
    void TearDown() override {
        window.reset();
        UseLanguage(UiLanguage::Chinese);
    }

    void OpenIn(UiLanguage language) {
        // The language is set and asserted before Open, so the window is built with its texts
        // already in that language.
        ASSERT_TRUE(UseLanguage(language));
        Open();
    }

    // A caption is the text of a label or push button; any other widget type gives an empty
    // string, which would then fail the comparison.
    QString Caption(const char* name) const {
        QWidget* element = Find<QWidget>(name);
        if (auto* label = qobject_cast<QLabel*>(element)) return label->text();
        if (auto* button = qobject_cast<QPushButton*>(element)) return button->text();
        return {};
    }
    QString AccessibleName(const char* name) const {
        return QAccessible::queryAccessibleInterface(Find<QWidget>(name))->text(QAccessible::Name);
    }
    QString AccessibleDescription(const char* name) const {
        return QAccessible::queryAccessibleInterface(Find<QWidget>(name))->text(QAccessible::Description);
    }
    // Finds a menu action by object name (Close by default); a missing action gives an empty
    // string instead of a null dereference.
    QString MenuItem(const char* name = "mnu_Close") const {
        const QAction* close = window->findChild<QAction*>(QString::fromLatin1(name));
        return close ? close->text() : QString();
    }
};

struct Texts {
    const char* element;
    const char* chinese;
    const char* english;
};

// Each entry is object name, Chinese caption, English caption; "Power" and "LARK MIDI PIANO" read
// the same in both languages.
const std::vector<Texts> CaptionTexts = {
    {"Command2", "演奏家Lumo", "Player Lumo"}, {"Command1", "Power", "Power"},
    {"Label4_0", "设备∶", "Dev.:"},            {"Label4_1", "乐器∶", "Inst.:"},
    {"Label7", "音调∶", "Pitch:"},             {"Label5", "音量∶", "Vol.:"},
    {"Label1", "消音板", "Mute strip"},        {"Label3", "LARK MIDI PIANO", "LARK MIDI PIANO"},
};

// Accessible names differ from captions: they drop the trailing colon, and the English ones are
// spelled out ("Device", not "Dev.:").
const std::vector<Texts> AccessibleNames = {
    {"ComDevies", "设备", "Device"}, {"ComSounds", "乐器", "Instrument"}, {"HScroll1", "音调", "Pitch"},
    {"HScroll2", "音量", "Volume"},  {"Combo2", "键位", "Key layout"},     {"Combo1", "音域", "Range"},
    {"Picture1", "钢琴键盘", "Piano keyboard"}, {"Label1", "消音板", "Mute strip"},
};

TEST_F(LanguageFixture, CaptionsMenuAndAccessibleNamesInChineseAsWritten) {
    OpenIn(UiLanguage::Chinese);
    for (const Texts& t : CaptionTexts) EXPECT_EQ(Caption(t.element), QString::fromUtf8(t.chinese)) << t.element;
    for (const Texts& t : AccessibleNames) EXPECT_EQ(AccessibleName(t.element), QString::fromUtf8(t.chinese)) << t.element;
    EXPECT_EQ(MenuItem(), QStringLiteral("关闭"));
    EXPECT_EQ(MenuItem("mnu_PlayMidiFile"), QStringLiteral("播放 MIDI 文件…"));
    EXPECT_EQ(window->findChild<QMenu*>(QStringLiteral("mnu_MidiInput"))->title(), QStringLiteral("MIDI 输入"));
    // The "none" entry of the MIDI input menu is the same text in both languages.
    EXPECT_EQ(MenuItem("mnu_MidiInputNone"), QStringLiteral("none"));
    EXPECT_EQ(AccessibleDescription("Label1"), QStringLiteral("停止所有正在响的音"));
    EXPECT_EQ(KeyName(25, 36), QStringLiteral("升C4 黑键"));
    // The range list keeps its leading spaces in both languages, so an entry must match with them
    // included.
    EXPECT_EQ(Find<QComboBox>("Combo1")->itemText(5), QStringLiteral("             低音啦6～特高都1"));
}

TEST_F(LanguageFixture, CaptionsMenuAndAccessibleNamesInEnglish) {
    OpenIn(UiLanguage::English);
    for (const Texts& t : CaptionTexts) EXPECT_EQ(Caption(t.element), QString::fromUtf8(t.english)) << t.element;
    for (const Texts& t : AccessibleNames) EXPECT_EQ(AccessibleName(t.element), QString::fromUtf8(t.english)) << t.element;
    EXPECT_EQ(MenuItem(), QStringLiteral("Close"));
    EXPECT_EQ(MenuItem("mnu_PlayMidiFile"), QStringLiteral("Play MIDI File…"));
    EXPECT_EQ(window->findChild<QMenu*>(QStringLiteral("mnu_MidiInput"))->title(), QStringLiteral("MIDI Input"));
    EXPECT_EQ(MenuItem("mnu_MidiInputNone"), QStringLiteral("none"));
    EXPECT_EQ(AccessibleDescription("Label1"), QStringLiteral("Stops every sounding note"));
    // The keys' names, which follow the transposition, and the range list.
    EXPECT_EQ(KeyName(25, 36), QStringLiteral("C sharp 4 black key"));
    // The second argument is the transposition: key 0 at 37 sounds C sharp 2, and key 24 at 36 is
    // C4 with no black-key suffix.
    EXPECT_EQ(KeyName(0, 37), QStringLiteral("C sharp 2"));
    EXPECT_EQ(KeyName(24, 36), QStringLiteral("C4"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(Find<QWidget>("Picture1"))->child(25)->text(QAccessible::Name),
              QStringLiteral("C sharp 4 black key"));
    EXPECT_EQ(Find<QComboBox>("Combo1")->itemText(5), QStringLiteral("             low la 6 ~ top do 1"));
    // The data files are shown as read: the instrument names stay Chinese.
    QFile names(directory.filePath("genmidi.txt"));
    ASSERT_TRUE(names.open(QIODevice::ReadOnly));
    // Splitting on newlines makes index 44 the file's 45th line. It must not be empty, so the
    // comparison with list entry 44 truly shows the instrument names are shown as read,
    // untranslated.
    const QString line45 = QString::fromUtf8(names.readAll()).split(u'\n').value(44).trimmed();
    ASSERT_FALSE(line45.isEmpty());
    EXPECT_EQ(Find<QComboBox>("ComSounds")->itemText(44), line45);
}

TEST_F(LanguageFixture, EveryEnglishCaptionFitsItsPlaceOnScreen) {
    OpenIn(UiLanguage::English);
    // The title is narrowed until it fits whatever the face: where it does not,
    // the platform measures no real font (the offscreen platform under Wine),
    // and the screenshot under Wine is the check.
    auto* title = Find<QLabel>("Label3");
    // When the title's measured width is over its label's width, the fonts give no real measures,
    // and every caption check below would mean nothing, so the test is skipped.
    if (title->fontMetrics().horizontalAdvance(title->text()) > title->width()) {
        GTEST_SKIP() << "this platform's fonts have no real measures";
    }
    for (const Texts& t : CaptionTexts) {
        auto* element = Find<QWidget>(t.element);
        // What the caption may use: its own width, less what a control to its
        // right covers of it.
        int room = element->width();
        for (QObject* sibling : element->parentWidget()->children()) {
            auto* other = qobject_cast<QWidget*>(sibling);
            if (!other || other == element || !other->isVisible()) continue;
            const QRect overlap = other->geometry() & element->geometry();
            if (!overlap.isEmpty() && other->x() > element->x()) room = std::min(room, other->x() - element->x());
        }
        // Measured with the caption widget's own font, the one the caption is drawn in.
        const int needed = element->fontMetrics().horizontalAdvance(Caption(t.element));
        EXPECT_LE(needed, room) << t.element << ": " << Caption(t.element).toStdString();
    }
}

TEST_F(LanguageFixture, ReportsFromTheMidiPlatformAndTheDataFilesInEnglish) {
    ASSERT_TRUE(UseLanguage(UiLanguage::English));
    struct Case {
        const char* chinese;
        const char* english;
    };
    const std::vector<Case> cases = {
        {"设备的驱动程序不可用。\n无法打开任何音频输出（已尝试：pulseaudio、jack、alsa）。alsa：cannot find card '0'",
         "The device's driver is not available.\nNo audio output could be opened (tried: pulseaudio, jack, alsa). "
         "alsa: cannot find card '0'"},
        {"指定的设备已被占用。", "The device is already in use."},
        {"未知错误（代码 77）。", "Unknown error (code 77)."},
        {"键位文件 tdhao.txt 第 3 项“x1”不是整数，该键不发音",
         "Key map file tdhao.txt entry 3 \"x1\" is not a whole number: that key stays silent"},
        {"键位文件 tdhao.txt 第 4 项为空，不是整数，该键不发音",
         "Key map file tdhao.txt entry 4 is empty, not a whole number: that key stays silent"},
        {"键位文件 tdhao.txt 只有 5 个数值，至少需要 22 个",
         "Key map file tdhao.txt has only 5 values; it needs at least 22"},
        {"找不到乐曲文件 haap.txt", "The song file was not found: haap.txt"},
        {"JACK 端口已消失：system:midi_playback_1", "The JACK port has gone: system:midi_playback_1"},
        // A name of the moment is left as it is.
        {"Port A", "Port A"},
    };
    // Known report texts are translated whole, with their variable parts (file names, entry
    // numbers, the alsa message, JACK port names) carried into the English sentence; a text that
    // matches none passes through unchanged, as "Port A" shows.
    for (const Case& c : cases) EXPECT_EQ(ReportedText(std::string(c.chinese)), QString::fromUtf8(c.english)) << c.chinese;
    EXPECT_EQ(ListText("内置 GM 合成器"), QStringLiteral("Built-in GM synthesizer"));
    EXPECT_EQ(ListText("Port A"), QStringLiteral("Port A"));

    // In Chinese the same reports come back exactly as given.
    ASSERT_TRUE(UseLanguage(UiLanguage::Chinese));
    for (const Case& c : cases) EXPECT_EQ(ReportedText(std::string(c.chinese)), QString::fromUtf8(c.chinese));
}

// A box of the window's own, in the window's language.
TEST_F(LanguageFixture, TheWindowsOwnMessageInEnglish) {
    // Without the instrument name file, opening gives exactly one message box of the window's own.
    // The middle of that message is not fixed, so only its start and end are compared.
    RemoveDataFile("genmidi.txt");
    OpenIn(UiLanguage::English);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("The instrument name file "))) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].endsWith(QStringLiteral("genmidi.txt was not found"))) << messages[0].toStdString();
}

} // namespace
