// The end of the desktop session on Windows reaches Qt 6 as WM_ENDSESSION:
// its Windows plugin emits aboutToQuit at once, with no window closed, and
// the process is killed right after. The sounding note must be released and
// the device closed within that signal, without a box.
#include "WindowFixture.h"

#include "ProgramEnd.h"

#include <gmock/gmock.h>

using ::testing::AllOf;
using ::testing::EndsWith;
using ::testing::HasSubstr;

namespace {

TEST_F(WindowFixture, SessionEndReleasesTheSoundingNoteWithNoWindowClosed) {
    Open();
    const ProgramEnd end([this] { window->ReleaseDeviceQuietly(); }, systemPlatform);
    const QPoint key = window->findChild<QWidget*>("Picture1")->mapTo(window.get(), QPoint(100, 60));
    QTest::mousePress(window->windowHandle(), Qt::LeftButton, {}, key);
    ASSERT_FALSE(NoteOns().empty());
    Forget();
    platform.mapper.sendResult = midi_result::Error; // a box now would hold up the session's end

    // What Qt's Windows plugin does on WM_ENDSESSION.
    const int aboutToQuit = QCoreApplication::staticMetaObject.indexOfSignal("aboutToQuit()");
    qApp->qt_metacall(QMetaObject::InvokeMetaMethod, aboutToQuit, nullptr);

    EXPECT_TRUE(window->isVisible());
    ASSERT_GE(platform.calls.size(), 2u);
    EXPECT_THAT(platform.calls.front(), AllOf(HasSubstr("send"), EndsWith("80"))) << "the note is released first";
    EXPECT_THAT(platform.calls.back(), HasSubstr("close"));
    EXPECT_EQ(platform.OpenCount(), 0u);
    EXPECT_TRUE(messages.empty()) << messages.front().toStdString();
    QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, {}, key);
}

} // namespace
