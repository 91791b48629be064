// Reports in the window's language: the program's phrases translated, and
// what the report marks as a name, a path or a system's text kept byte for
// byte, even where it holds a phrase of the program's own.

#include "ReportedText.h"
#include "UiLanguage.h"
#include "Verbatim.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Case {
    std::string report;
    std::string english;
};

// Names, paths and system texts that hold phrases of the program's own.
const std::string PortName = "JACK 端口已消失：设备 1";
const std::string SongPath = "/home/李/找不到乐曲文件 /haap.txt";
const std::string SystemText = "ALSA: Unknown PCM default";

std::vector<Case> Cases() {
    return {
        {"无法连接到 JACK 端口：" + Verbatim(PortName), "Cannot connect to the JACK port: " + PortName},
        {"找不到乐曲文件 " + Verbatim(SongPath), "The song file was not found: " + SongPath},
        {"设备的驱动程序不可用。\n无法打开任何音频输出（已尝试：pulseaudio、jack、alsa）。alsa：" + Verbatim(SystemText),
         "The device's driver is not available.\nNo audio output could be opened (tried: pulseaudio, jack, alsa). "
         "alsa: " + SystemText},
        // A mark inside a mark: the outer one decides.
        {"JACK 端口已消失：" + Verbatim("“" + Verbatim(PortName) + "”"), "The JACK port has gone: “" + PortName + "”"},
        // A mark left open keeps the rest as it is.
        {"JACK 端口已消失：" + std::string(VerbatimStart) + PortName, "The JACK port has gone: " + PortName},
    };
}

TEST(ReportedText, PhrasesAreTranslatedAndNamesPathsAndSystemTextsPassUnchanged) {
    ASSERT_TRUE(UseLanguage(UiLanguage::English));
    for (const Case& c : Cases()) {
        EXPECT_EQ(ReportedText(c.report).toStdString(), c.english) << c.report;
    }
    // Unmarked, the same name would be translated inside: the mark is what keeps it.
    EXPECT_NE(ReportedText("无法连接到 JACK 端口：" + PortName).toStdString(), Cases()[0].english);
}

TEST(ReportedText, InChineseOnlyTheMarksGo) {
    ASSERT_TRUE(UseLanguage(UiLanguage::Chinese));
    EXPECT_EQ(ReportedText("无法连接到 JACK 端口：" + Verbatim(PortName)).toStdString(), "无法连接到 JACK 端口：" + PortName);
    EXPECT_EQ(ReportedText("找不到乐曲文件 " + Verbatim(SongPath)).toStdString(), "找不到乐曲文件 " + SongPath);
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
