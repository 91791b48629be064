#pragma once

#include "Form1.h"
#include "RecordingMidiPlatform.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// A main window over a recording MIDI platform, in a directory of its own
// that holds the shipped data files unless a test replaces them.
struct WindowFixture : ::testing::Test {
    QTemporaryDir directory;
    RecordingMidiPlatform platform;
    std::vector<QString> messages;
    // For each message: whether the window was already on screen to hold it.
    std::vector<bool> shownOverTheWindow;
    // Runs while a message is up, as the event loop of a real box would.
    std::function<void()> whileMessageShows;
    // A platform of the system's own for the tests that need one; it outlives the window.
    std::unique_ptr<MidiPlatform> systemPlatform;
    std::unique_ptr<Form1> window;

    void SetUp() override {
        ASSERT_TRUE(directory.isValid());
        // A home of the test's own: the recovery file a window offers at
        // start-up is looked for there, never in the caller's.
        ASSERT_TRUE(QDir(directory.path()).mkdir(QStringLiteral("home")));
        qputenv("HOME", directory.filePath(QStringLiteral("home")).toLocal8Bit());
        qunsetenv("XDG_DATA_HOME");
        platform.devices = {{"Port A"}, {"Port B"}};
        for (const char* name : {"tdhao.txt", "genmidi.txt", "haap.txt"}) {
            ASSERT_TRUE(QFile::copy(QStringLiteral(TONWICK_DATA_DIR "/") + name, directory.filePath(name)));
        }
    }

    void WriteDataFile(const char* name, const QByteArray& content) {
        QFile::remove(directory.filePath(name));
        QFile file(directory.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    void RemoveDataFile(const char* name) { QFile::remove(directory.filePath(name)); }

    void Open() { Open(platform); }

    void Open(MidiPlatform& midiPlatform) {
        window = std::make_unique<Form1>(midiPlatform, directory.path().toStdString(),
                                         [this](const QString&, const QString& text) {
                                             messages.push_back(text);
                                             shownOverTheWindow.push_back(window && window->isVisible());
                                             if (whileMessageShows) whileMessageShows();
                                         });
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->StartUpDone(); }));
    }

    // Types a key the way the keyboard does: to the widget that has the focus.
    void Type(Qt::Key key) {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : window.get(), key);
    }

    void WaitForRestrike() {
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->Performance().RestrikeAllowed(); }));
    }

    template <typename T> T* Find(const char* name) const {
        T* element = window->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(element, nullptr) << name;
        return element;
    }

    // The note numbers of the note-ons sent, and all words, since the last Forget().
    std::vector<int> NoteOns() const {
        std::vector<int> notes;
        for (std::uint32_t word : platform.Words()) {
            if ((word & 0xF0) == 0x90) notes.push_back(static_cast<int>((word >> 8) & 0x7F));
        }
        return notes;
    }
    void Forget() { platform.Forget(); }
};
