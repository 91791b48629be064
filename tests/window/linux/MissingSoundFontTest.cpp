// The built-in synthesizer without a soundfont: still listed first, and the
// missing file is said once, plainly.
#include "WindowFixture.h"

#include "JackServerProcess.h"
#include "LinuxMidiPlatformAssembly.h"

#include <gmock/gmock.h>

#include <QPushButton>

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

TEST_F(WindowFixture, WithoutASoundFontTheSynthesizerIsStillFirstAndOneBoxSaysWhatIsMissing) {
    UseUnusedJackServerName();
    const std::string missing = "/nonexistent/tonwick/default.sf2";
    systemPlatform = CreateLinuxMidiPlatform(std::vector<std::filesystem::path>{missing}, {});
    WriteDataFile("haap.txt", "3\n103\nEnd\n");
    Open(*systemPlatform);

    auto* devices = Find<QComboBox>("ComDevies");
    ASSERT_GE(devices->count(), 1);
    EXPECT_EQ(devices->itemText(0), QStringLiteral("内置 GM 合成器"));
    EXPECT_EQ(devices->itemData(0).toInt(), -1);
    EXPECT_EQ(devices->currentIndex(), 0);
    ASSERT_EQ(messages.size(), 1u) << "the program change after the failed open adds no box";
    EXPECT_THAT(shownOverTheWindow, ElementsAre(true));
    for (const std::string& part : {missing, std::string("General MIDI"), std::string("timgm6mb-soundfont")}) {
        EXPECT_THAT(messages[0].toStdString(), HasSubstr(part));
    }

    // Notes find no device and stay quiet; the song opens entry 0 again,
    // which is shown once more, and its set-up and notes add nothing.
    Type(Qt::Key_5);
    EXPECT_EQ(messages.size(), 1u);
    QTest::mouseClick(Find<QPushButton>("Command2"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Find<QPushButton>("Command2")->isEnabled(); }, 5000));
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1], messages[0]);
}

} // namespace
