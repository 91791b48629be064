/*
 * Checks the window's state right after start-up and how start-up reports each problem with its
 * data files or devices. A normal start opens the built-in synthesizer entry, sends a
 * control-change word followed by program change 44, and fills every list, slider and label with
 * its default. The other tests replace or remove a data file, or take the devices away, and count
 * the boxes and words that result. A box is recorded by the fixture each time one would be shown.
 */
#include "WindowFixture.h"

#include "KeyboardPlay.h"

#include <gmock/gmock.h>

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

TEST_F(WindowFixture, StartUpOpensEntryZeroSendsInstrument44AndSetsEveryDefault) {
    Open();
    EXPECT_THAT(messages, IsEmpty());
    ASSERT_GE(platform.calls.size(), 1u);
    // Id -1 is the built-in synthesizer entry, which sits at index 0 of the device list.
    EXPECT_EQ(platform.calls.front(), "open -1");
    // A control change with both data bytes zero, then program change 0x2C, that is 44.
    EXPECT_THAT(platform.Words(), ElementsAre(0x0000B0u, 0x002CC0u));

    auto* devices = Find<QComboBox>("ComDevies");
    // Three entries: the built-in synthesizer and the fixture's two ports, with entry 2 carrying
    // port id 1.
    EXPECT_EQ(devices->count(), 3);
    EXPECT_EQ(devices->currentIndex(), 0);
    EXPECT_EQ(devices->itemData(2).toInt(), 1);
    auto* sounds = Find<QComboBox>("ComSounds");
    EXPECT_EQ(sounds->count(), 128);
    EXPECT_EQ(sounds->currentIndex(), 44);
    auto* layouts = Find<QComboBox>("Combo2");
    EXPECT_EQ(layouts->currentIndex(), 0);
    EXPECT_EQ(layouts->itemText(1).toStdString(), LayoutTexts[1]);
    auto* ranges = Find<QComboBox>("Combo1");
    EXPECT_EQ(ranges->count(), 6);
    EXPECT_EQ(ranges->currentIndex(), 1);
    // The transpose starts at 36, named C on the label, and the velocity starts at 63.
    EXPECT_EQ(Find<QScrollBar>("HScroll1")->value(), 36);
    EXPECT_EQ(Find<QScrollBar>("HScroll2")->value(), 63);
    EXPECT_EQ(Find<QLabel>("Label2")->text(), QStringLiteral("C"));
    EXPECT_EQ(window->Performance().Transpose(), 36);
    EXPECT_EQ(window->Performance().Velocity(), 63);

    EXPECT_EQ(window->windowTitle(), QStringLiteral("Tonwick1.0"));
    EXPECT_EQ(window->centralWidget()->size(), QSize(623, 228));
    EXPECT_EQ(Find<QLabel>("Label4_0")->text(), QStringLiteral("设备∶"));
    EXPECT_EQ(Find<QLabel>("Label1")->geometry(), QRect(16, 68, 593, 21));
}

TEST_F(WindowFixture, TransposeSliderNamesTheLowestKey) {
    Open();
    auto* slider = Find<QScrollBar>("HScroll1");
    auto* label = Find<QLabel>("Label2");
    // Every case agrees with naming the key by the value's remainder mod 12, counting from C: 63
    // leaves 3, D#, and 32 leaves 8, G#.
    const std::vector<std::pair<int, const char*>> cases = {{37, "C#"}, {63, "D#"}, {32, "G#"}, {0, "C"}, {47, "B"}};
    for (const auto& [value, name] : cases) {
        slider->setValue(value);
        EXPECT_EQ(label->text(), QString::fromLatin1(name)) << value;
        EXPECT_EQ(window->Performance().Transpose(), value);
    }
    // The two words are the ones start-up sent; moving the slider adds none.
    EXPECT_TRUE(platform.Words().size() == 2) << "moving the transpose sends nothing";
}

// A new device gets no program change of its own: the words stay empty until the next instrument
// choice sends program 0.
TEST_F(WindowFixture, ChoosingAnotherDeviceSendsNoInstrumentUntilTheNextChoice) {
    Open();
    Forget();
    window->SelectDeviceEntry(2);
    EXPECT_THAT(platform.calls, ElementsAre("close 1", "open 1"));
    EXPECT_THAT(platform.Words(), IsEmpty());
    window->SelectInstrumentEntry(0);
    EXPECT_THAT(platform.Words(), ElementsAre(0x0000B0u, 0x0000C0u));
}

TEST_F(WindowFixture, MissingOrShortInstrumentFileIsReportedAndNoProgramIsSent) {
    struct Case {
        const char* what;
        bool present;
        QByteArray content;
        int items;
    };
    // Forty-four lines are one short, since the default instrument 44 needs a line at index 44,
    // that is 45 lines.
    QByteArray fortyFour;
    for (int i = 0; i < 44; ++i) fortyFour += "乐器 " + QByteArray::number(i) + "\r\n";
    const std::vector<Case> cases = {{"missing", false, {}, 0}, {"44 lines", true, fortyFour, 44}};
    for (const Case& c : cases) {
        if (c.present) {
            WriteDataFile("genmidi.txt", c.content);
        } else {
            RemoveDataFile("genmidi.txt");
        }
        // Messages and calls are cleared before each Open, so the counts cover only that case's
        // start-up.
        messages.clear();
        Forget();
        Open();
        ASSERT_EQ(messages.size(), 1u) << c.what;
        EXPECT_THAT(messages[0].toStdString(), HasSubstr("genmidi.txt")) << c.what;
        EXPECT_THAT(platform.Words(), IsEmpty()) << c.what;
        auto* sounds = Find<QComboBox>("ComSounds");
        EXPECT_EQ(sounds->count(), c.items) << c.what;
        if (c.items) {
            EXPECT_EQ(sounds->itemText(43), QStringLiteral("乐器 43")) << c.what;
        }
        // The window is closed before the next case's Open replaces it.
        window->close();
    }
}

TEST_F(WindowFixture, InstrumentNamesInTheChineseCodePageAreDecoded) {
    QByteArray gbk;
    // Forty-five lines, so that index 44, the default instrument, exists.
    for (int i = 0; i < 45; ++i) gbk += "\xB4\xF3\xB8\xD6\xC7\xD9\n"; // 大钢琴 in GBK
    WriteDataFile("genmidi.txt", gbk);
    Open();
    EXPECT_EQ(Find<QComboBox>("ComSounds")->itemText(44), QStringLiteral("大钢琴"));
}

TEST_F(WindowFixture, WithNoDeviceTheListStaysEmptyAndNotesReportOnce) {
    platform.hasMapper = false;
    platform.devices.clear();
    Open();
    EXPECT_EQ(Find<QComboBox>("ComDevies")->count(), 0);
    EXPECT_EQ(Find<QComboBox>("ComDevies")->currentIndex(), -1);
    // With no mapper and no devices, nothing is opened at all.
    EXPECT_THAT(platform.calls, ::testing::Not(::testing::Contains(HasSubstr("open"))));
    // Start-up's program change already met the closed device: one box, no more.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], QStringLiteral("error 5"));
    Forget();
    Type(Qt::Key_5);
    Type(Qt::Key_6);
    // QTest::keyClick presses and releases, so two typed keys give four platform calls, yet no
    // second box appears.
    EXPECT_EQ(platform.calls.size(), 4u) << "each typed note still reaches the platform";
    EXPECT_EQ(messages.size(), 1u);
}

TEST_F(WindowFixture, MissingKeyMapIsReportedAndTypedKeysOnlySilence) {
    RemoveDataFile("tdhao.txt");
    Open();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_THAT(messages[0].toStdString(), HasSubstr("tdhao.txt"));
    EXPECT_THAT(shownOverTheWindow, ElementsAre(true)) << "start-up problems appear over the window";
    // Waiting for restrike first means the typed key is not held back for being too soon after
    // start-up.
    WaitForRestrike();
    Forget();
    Type(Qt::Key_5);
    // The single word is a note-off for 36, the default transpose, and no note-on follows it.
    EXPECT_THAT(platform.Words(), ElementsAre(0x80u | 36u << 8)) << "the typed key only silences";
}
