#pragma once

#include "app/ServiceSet.h"
#include "host/ClipboardService.h"
#include "host/DesktopService.h"
#include "host/DialogService.h"
#include "host/EventBus.h"
#include "host/FileService.h"
#include "host/WindowService.h"
#include "support/FakeRecognizer.h"

#include <QQueue>
#include <QTemporaryDir>
#include <memory>

namespace tolvane::test {

// Dialogs that answer from a queue: a path, or nothing for "cancelled". Records what was asked.
class FakeDialogs : public DialogService {
public:
    struct SaveRequest {
        QString defaultName;
        QString title;
        QList<FileFilter> filters;
    };
    QQueue<std::optional<QString>> openAnswers;
    QQueue<std::optional<QString>> saveAnswers;
    QQueue<QStringList> openManyAnswers;
    QQueue<bool> confirmAnswers;
    QList<SaveRequest> saveRequests;
    QList<QString> confirmTexts;

    std::optional<QString> openFile(const QList<FileFilter> &) override
    {
        return openAnswers.isEmpty() ? std::nullopt : openAnswers.dequeue();
    }
    QStringList openFiles(const QList<FileFilter> &) override
    {
        return openManyAnswers.isEmpty() ? QStringList() : openManyAnswers.dequeue();
    }
    std::optional<QString> saveFile(const QString &name, const QString &title,
                                    const QList<FileFilter> &filters) override
    {
        saveRequests.append({name, title, filters});
        return saveAnswers.isEmpty() ? std::nullopt : saveAnswers.dequeue();
    }
    bool confirm(const QString &, const QString &text) override
    {
        confirmTexts.append(text);
        return confirmAnswers.isEmpty() ? false : confirmAnswers.dequeue();
    }
};

// An in-memory clipboard; std::nullopt stands for "holds no text" (an image, say).
class FakeClipboard : public ClipboardService {
public:
    std::optional<QString> content;
    std::optional<QString> readText() override { return content; }
    void writeText(const QString &text) override { content = text; }
};

// A window that only records what was asked of it.
class FakeWindow : public WindowService {
public:
    bool maximized = false;
    int minimizeCalls = 0;
    int closeCalls = 0;
    int moveCalls = 0;
    bool isMaximized() const override { return maximized; }
    void minimize() override { ++minimizeCalls; }
    void toggleMaximize() override
    {
        maximized = !maximized;
        Q_EMIT resized();
    }
    void close() override { ++closeCalls; }
    void startMove() override { ++moveCalls; }
};

// Records the exit code instead of ending the test.
class FakeProcess : public ProcessService {
public:
    std::optional<int> exitCode;
    void exit(int code) override { exitCode = code; }
};

// Records the folders it was asked to show; answers with `failure` when one is set.
class FakeDesktop : public DesktopService {
public:
    QStringList openedFolders;
    std::optional<QString> failure;
    Result<void> openFolder(const QString &folder) override
    {
        openedFolders.append(folder);
        if (failure)
            return fail(*failure);
        return {};
    }
};

// Every service a screen can reach, with fakes for the system and a real file service over a
// temporary resource folder.
struct TestHost {
    QTemporaryDir resourceDir;
    FileService files{resourceDir.path()};
    FakeDialogs dialogs;
    FakeClipboard clipboard;
    FakeWindow window;
    FakeProcess process;
    FakeDesktop desktop;
    // The built-in recognition engine; at first its language data is missing.
    std::shared_ptr<FakeRecognizer> recognizer = std::make_shared<FakeRecognizer>();
    ServiceSet wired{{&files, &dialogs, &clipboard, &window, &process, &desktop, recognizer}};
    EventBus &events = wired.events;
    MessageService &messages = wired.messages;
    ManageStore &manage = wired.manage;
    AppStore &app = wired.app;
    ScanImageTypesStore &scanTypes = wired.scanTypes;
    Services &services = wired.services;
    FrameServices &frame = wired.frame;

    // The texts of the toasts shown so far.
    QStringList toastTexts() const
    {
        QStringList texts;
        for (const ShownMessage &m : messages.toasts())
            texts << m.text;
        return texts;
    }
};

} // namespace tolvane::test
