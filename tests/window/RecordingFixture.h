#pragma once

#include "MidiFileMenu.h"
#include "PianoKeyboard.h"
#include "WindowFixture.h"

#include <QStandardPaths>
#include <QWindow>

#include <filesystem>

// The window with its File menu's dialogs answered by the test: the save
// dialog's name, the open dialog's name and the unsaved-recording question.
struct RecordingFixture : WindowFixture {
    QString saveName;
    QString openName;
    QMessageBox::StandardButton answer = QMessageBox::Cancel;
    int questions = 0;

    void SetUp() override {
        WindowFixture::SetUp();
        // The recovery file goes to a test folder, not the user's.
        QStandardPaths::setTestModeEnabled(true);
    }

    void OpenWithDialogs() { OpenWithDialogs(platform); }

    void OpenWithDialogs(MidiPlatform& midiPlatform) {
        Open(midiPlatform);
        MidiFileMenu::Dialogs& dialogs = window->Files().DialogsUsed();
        dialogs.saveName = [this] { return saveName; };
        dialogs.openName = [this] { return openName; };
        dialogs.askUnsaved = [this] {
            ++questions;
            return answer;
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
