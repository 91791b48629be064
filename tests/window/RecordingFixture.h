#pragma once

#include "MidiFileMenu.h"
#include "PianoKeyboard.h"
#include "WindowFixture.h"

#include <QDir>
#include <QStandardPaths>
#include <QWindow>

#include <filesystem>
#include <functional>

// The window with its File menu's dialogs answered by the test: the save
// dialog's name, the open dialog's name and the unsaved-recording question.
struct RecordingFixture : WindowFixture {
    QString saveName;
    QString openName;
    QMessageBox::StandardButton answer = QMessageBox::Cancel;
    int questions = 0;
    QStringList replaceAsked;
    bool replace = false;
    // Runs while a dialog is up, as its event loop would run a request.
    std::function<void()> whileDialogShows;

    QString home;

    void SetUp() override {
        WindowFixture::SetUp();
        // The recovery files go to a test folder, not the user's, and one of
        // this test's own (a test run as a child shares its parent's).
        home = qEnvironmentVariableIsSet("TONWICK_TEST_HOME") ? qEnvironmentVariable("TONWICK_TEST_HOME")
                                                              : directory.filePath(QStringLiteral("home"));
        QDir().mkpath(home);
        qputenv("HOME", home.toLocal8Bit());
        QStandardPaths::setTestModeEnabled(true);
    }

    std::filesystem::path RecoveryFolder() const {
        return std::filesystem::path(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).toStdU16String());
    }

    void OpenWithDialogs() { OpenWithDialogs(platform); }

    void OpenWithDialogs(MidiPlatform& midiPlatform) {
        Open(midiPlatform);
        MidiFileMenu::Dialogs& dialogs = window->Files().DialogsUsed();
        dialogs.saveName = [this] { return saveName; };
        dialogs.openName = [this] {
            if (whileDialogShows) whileDialogShows();
            return openName;
        };
        dialogs.askUnsaved = [this] {
            ++questions;
            if (whileDialogShows) whileDialogShows();
            return answer;
        };
        dialogs.askReplace = [this](const QString& name) {
            replaceAsked << name;
            return replace;
        };
    }

    MidiFileMenu& Files() { return window->Files(); }

    // Presses on the board's key `from`, slides to key `to`, releases.
    void Slide(int from, int to) {
        WaitForRestrike();
        auto* board = Find<PianoKeyboard>("Picture1");
        const auto at = [&](int key) { return board->mapTo(window.get(), PianoKeyboard::KeyRect(key).center()); };
        QTest::mousePress(window->windowHandle(), Qt::LeftButton, {}, at(from));
        for (int key = from + 1; key <= to; ++key) QTest::mouseMove(window->windowHandle(), at(key));
        QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, {}, at(to));
    }

    QString Scratch(const QString& name) const { return directory.filePath(name); }
};
