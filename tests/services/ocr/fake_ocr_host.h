/*
 * Plays the host in OCR tests: the code under test gets the app end of a connected messenger pair,
 * and a handler on the other end notes each call and lets the test's function answer it. With no
 * function set, a call succeeds with an empty map.
 */
#pragma once

#include "channel/channel_names.h"
#include "channel/method_channel.h"

#include <QList>

#include <functional>
#include <memory>

// The host's end of the vision OCR channel, answered as a test says. Lives on the UI thread.
class FakeOcrHost {
public:
    using Answer = std::function<void(int callIndex, const QString &imagePath, const quendral::MethodResult &result)>;

    FakeOcrHost()
    {
        auto [hostEnd, appEnd] = quendral::BinaryMessenger::createPair();
        host = hostEnd;
        app = appEnd;
        quendral::MethodChannel(quendral::visionOcrChannelName(), host)
            .setMethodCallHandler([this](const quendral::MethodCall &call, quendral::MethodResult result) {
                // Noted before the answer is made, so the index passed on is size - 1: 0 for the
                // first call.
                calls.append(call);
                const QString path = call.arguments.toMap().value(QStringLiteral("imagePath")).toString();
                if (answer)
                    answer(int(calls.size()) - 1, path, result);
                else
                    result.success(QVariantMap{});
            });
    }
    // The handler holds this, so a copy's messengers would still report to the first object.
    FakeOcrHost(const FakeOcrHost &) = delete;
    FakeOcrHost &operator=(const FakeOcrHost &) = delete;

    std::shared_ptr<quendral::BinaryMessenger> host;
    std::shared_ptr<quendral::BinaryMessenger> app;
    QList<quendral::MethodCall> calls;
    Answer answer;
};
