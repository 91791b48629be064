// A MIDI port started after start-up shows up once the device list is
// opened, and the device that is open stays open and selected. Runs against
// a JACK server of the test's own.
#include "WindowFixture.h"

#include "JackCapture.h"
#include "JackServerProcess.h"
#include "LinuxMidiPlatformAssembly.h"

#include <gmock/gmock.h>
#include <QScopeGuard>

#include <chrono>
#include <thread>

using ::testing::Contains;
using Bytes = JackCapture::Bytes;

namespace {

QStringList Listed(QComboBox* list) {
    QStringList names;
    for (int i = 0; i < list->count(); ++i) names << list->itemText(i);
    return names;
}

TEST_F(WindowFixture, PortStartedAfterStartUpIsListedOnceTheListOpensAndTheOpenPortKeepsPlaying) {
    JackServerProcess server;
    std::string error;
    ASSERT_TRUE(server.Start(error)) << error;
    // The window and its platform go before the server stops.
    const auto closeFirst = qScopeGuard([this] {
        window.reset();
        systemPlatform.reset();
    });
    JackCapture early("tonwick-early");
    systemPlatform = CreateLinuxMidiPlatform(std::vector<std::filesystem::path>{}, {});
    Open(*systemPlatform);

    auto* devices = Find<QComboBox>("ComDevies");
    const QString earlyName = QString::fromStdString(early.PortName());
    const int earlyIndex = devices->findText(earlyName);
    ASSERT_GE(earlyIndex, 0) << Listed(devices).join(", ").toStdString();
    window->SelectDeviceEntry(earlyIndex);
    messages.clear(); // start-up's box: no soundfont was given

    JackCapture late("tonwick-late");
    const QString lateName = QString::fromStdString(late.PortName());
    EXPECT_EQ(devices->findText(lateName), -1) << "the list is not read again before it opens";
    // Each opening of the list reads the ports again; a busy JACK server may
    // take a moment to show the new one to a new client.
    QStringList listed;
    const bool found = QTest::qWaitFor([&] {
        devices->showPopup();
        listed = Listed(devices);
        devices->hidePopup();
        return listed.contains(lateName);
    }, 3000);
    EXPECT_TRUE(found) << listed.join(", ").toStdString();
    EXPECT_EQ(devices->currentText(), earlyName);

    // The early port is still the open device: a typed note reaches it.
    WaitForRestrike();
    Type(Qt::Key_5);
    const int note = window->Keys()[7] + window->Performance().Transpose();
    const std::vector<Bytes> received = early.Receive(2);
    EXPECT_THAT(received, Contains(Bytes{0x90, static_cast<unsigned char>(note), 63}));
    EXPECT_TRUE(late.Receive(1).empty());
    EXPECT_TRUE(messages.empty()) << messages.front().toStdString();
}

} // namespace
