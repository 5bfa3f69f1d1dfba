/*
 * Checks the rules behind handing a file to a running instance, without starting a program or
 * opening a socket: which argument is taken as the path, how it is framed in bytes and how a
 * received frame is judged. Two further rules are covered as well, the window size for a monitor's
 * dpi and the dark or light title bar. The helpers u32le, frame and withZero build frames by hand,
 * so the parser is tested against bytes its own encoder did not make.
 */
#include "tst_hand_over.h"

#include "hand_over.h"
#include "hand_over_client.h"
#include "portal_title_bar.h"
#include "title_bar_theme.h"
#include "window_scale.h"

#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <string>
#include <vector>

using namespace quendral;

using Strings = std::vector<std::string>;
using OptionalString = std::optional<std::string>;
using Kind = HandOverPayload::Kind;
// Qt Test keeps column values as QVariant, so types used in addColumn and QFETCH must be known as
// metatypes.
Q_DECLARE_METATYPE(Strings)
Q_DECLARE_METATYPE(OptionalString)
Q_DECLARE_METATYPE(Kind)
Q_DECLARE_METATYPE(ScaledWindowRect)

namespace {

// Shifting puts the lowest byte first whatever the byte order of the machine: 0x5244 becomes 44 52
// 00 00.
std::string u32le(std::uint32_t value)
{
    std::string out;
    for (int i = 0; i < 4; ++i)
        out.push_back(char((value >> (8 * i)) & 0xff));
    return out;
}

// The length is the payload's size as given and no terminator is added, so that rows can also
// describe payloads that lack one.
std::string frame(std::uint32_t marker, const std::string &payload)
{
    return u32le(marker) + u32le(std::uint32_t(payload.size())) + payload;
}

std::string withZero(const std::string &text) { return text + std::string(1, '\0'); }

} // namespace

void HandOverTest::picksTheFirstPlainArgument_data()
{
    QTest::addColumn<Strings>("arguments");
    QTest::addColumn<OptionalString>("picked");
    QTest::newRow("flag and empty skipped, blank kept") << Strings{"-x", "", "a b.pdf"} << OptionalString("a b.pdf");
    QTest::newRow("flags only give nothing") << Strings{"--verbose", "-x"} << OptionalString();
    QTest::newRow("no arguments give nothing") << Strings{} << OptionalString();
    QTest::newRow("first of two paths") << Strings{"one.txt", "two.pdf"} << OptionalString("one.txt");
    // Ahead of "--" a leading dash marks a flag and is skipped; behind it the next argument is
    // taken as it stands, dash included.
    QTest::newRow("a dash name after --") << Strings{"-x", "--", "-dash.pdf"} << OptionalString("-dash.pdf");
    QTest::newRow("-- itself is no path") << Strings{"--"} << OptionalString();
    QTest::newRow("-- after --") << Strings{"--", "--"} << OptionalString("--");
}

void HandOverTest::picksTheFirstPlainArgument()
{
    QFETCH(Strings, arguments);
    QFETCH(OptionalString, picked);
    QCOMPARE(pickHandOverArgument(arguments), picked);
}

void HandOverTest::madeAbsoluteAgainstTheWorkingFolder()
{
    QTemporaryDir folder;
    const QString previous = QDir::currentPath();
    // The working folder belongs to the whole process. It is put back before the comparisons,
    // because a failing QCOMPARE leaves the function at once and later tests would run in a
    // removed folder.
    QVERIFY(QDir::setCurrent(folder.path()));
    const auto picked = HandOverClient::pickPath({QStringLiteral("-x"), QString(), QStringLiteral("sub/a b.pdf")});
    QDir::setCurrent(previous);
    QCOMPARE(picked, std::optional(QDir(folder.path()).filePath(QStringLiteral("sub/a b.pdf"))));
    QCOMPARE(HandOverClient::pickPath({QStringLiteral("-x")}), std::nullopt);
}

// No "--" is given here, so the dash name counts as a path only because a file of that name exists
// in the working folder. The same form without a file gives nothing.
void HandOverTest::aDashNameIsHandedOverAsAFirstStartOpensIt()
{
    QTemporaryDir folder;
    QFile file(folder.filePath(QStringLiteral("-dash.pdf")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(folder.path()));
    const auto picked = HandOverClient::pickPath({QStringLiteral("-x"), QStringLiteral("-dash.pdf")});
    const auto missing = HandOverClient::pickPath({QStringLiteral("-gone.pdf")});
    QDir::setCurrent(previous);
    QCOMPARE(picked, std::optional(file.fileName()));
    QCOMPARE(missing, std::nullopt); // an option, as on a first start
}

void HandOverTest::judgesFrames_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QByteArray>("path");
    auto row = [](const char *name, const std::string &bytes, Kind kind, const std::string &path = {}) {
        QTest::newRow(name) << QByteArray::fromStdString(bytes) << kind << QByteArray::fromStdString(path);
    };
    row("plain path accepted", frame(0x5244, withZero("/tmp/a b.pdf")), Kind::Path, "/tmp/a b.pdf");
    row("other marker ignored", frame(0x5243, withZero("/tmp/a.pdf")), Kind::NoPath);
    row("length 0 carries no path", frame(0x5244, ""), Kind::NoPath);
    row("length 1 carries no path", frame(0x5244, std::string(1, '\0')), Kind::NoPath);
    // The explicit length 4 keeps the zero in the middle; without it the string would end at "/a"
    // and the row would describe a valid path.
    row("embedded zero rejected", frame(0x5244, withZero(std::string("/a\0b", 4))), Kind::Rejected);
    row("missing terminator rejected", frame(0x5244, "/tmp/a.pdfX"), Kind::Rejected);
    row("invalid UTF-8 rejected", frame(0x5244, withZero("/tmp/\xff.pdf")), Kind::Rejected);
    row("overlong UTF-8 rejected", frame(0x5244, withZero("/tmp/\xc0\xaf.pdf")), Kind::Rejected);
    row("UTF-16 surrogate in UTF-8 rejected", frame(0x5244, withZero("/tmp/\xed\xa0\x80.pdf")), Kind::Rejected);
    row("cut multi-byte sequence rejected", frame(0x5244, withZero("/tmp/\xc3")), Kind::Rejected);
    // One slash and kMaxHandOverPathBytes - 1 letters make exactly the longest path, and the
    // terminator brings the length field to the cap plus 1. The row after next claims the cap plus
    // 2, one byte too many.
    row("longest path accepted", frame(0x5244, withZero("/" + std::string(kMaxHandOverPathBytes - 1, 'a'))),
        Kind::Path, "/" + std::string(kMaxHandOverPathBytes - 1, 'a'));
    row("over the cap rejected from the header", u32le(0x5244) + u32le(kMaxHandOverPathBytes + 2), Kind::Rejected);
    // No payload follows, so the verdict must come from the eight header bytes alone; Incomplete
    // would leave a receiver collecting up to 4 GiB.
    row("a huge length is not waited for", u32le(0x5244) + u32le(0xffffffffu), Kind::Rejected);
}

void HandOverTest::judgesFrames()
{
    QFETCH(QByteArray, bytes);
    QFETCH(Kind, kind);
    QFETCH(QByteArray, path);
    const HandOverFrame parsed = parseHandOverFrame(bytes.toStdString());
    // Each row must reach a final verdict. Without this check, a frame still waited for could pass
    // as one of the expected kinds.
    QVERIFY(parsed.status != HandOverFrame::Status::Incomplete);
    QCOMPARE(parsed.payload.kind, kind);
    QCOMPARE(QByteArray::fromStdString(parsed.payload.path), path);
}

void HandOverTest::waitsForTheWholeFrame()
{
    const std::string whole = encodeHandOverFrame(std::string("/tmp/a.pdf"));
    // Goes through every proper prefix, from no bytes at all to one byte short of the frame, as a
    // stream may deliver them.
    for (std::size_t cut = 0; cut < whole.size(); ++cut)
        QCOMPARE(parseHandOverFrame(whole.substr(0, cut)).status, HandOverFrame::Status::Incomplete);
    QCOMPARE(parseHandOverFrame(whole).status, HandOverFrame::Status::Complete);
    // Without a path the frame is only its header.
    QCOMPARE(encodeHandOverFrame(std::nullopt), u32le(0x5244) + u32le(0));
}

void HandOverTest::nonAsciiPathRoundTripsByteForByte()
{
    // The length field counts UTF-8 bytes, not characters: this path has 24 characters, four of
    // them two bytes long, so it takes 28 bytes and the field holds 29 with the terminator.
    const std::string path = QStringLiteral("/home/zoë/Zoë résumé.pdf").toStdString();
    const std::string encoded = encodeHandOverFrame(path);
    QCOMPARE(encoded.substr(0, 8), u32le(0x5244) + u32le(std::uint32_t(path.size() + 1)));
    QCOMPARE(encoded.back(), '\0');
    const HandOverFrame parsed = parseHandOverFrame(encoded);
    QCOMPARE(parsed.payload.kind, Kind::Path);
    QCOMPARE(parsed.payload.path, path);
}

// The factor is dpi / 96, applied to position and size alike. At 120 dpi, 10 becomes 12.5 and is
// cut to 12, while 1280 and 720 become exactly 1600 and 900.
void HandOverTest::scalesTheWindowForTheMonitor_data()
{
    QTest::addColumn<unsigned>("dpi");
    QTest::addColumn<ScaledWindowRect>("expected");
    QTest::newRow("96 dpi unscaled") << 96u << ScaledWindowRect{10, 10, 1280, 720};
    QTest::newRow("120 dpi truncates 12.5") << 120u << ScaledWindowRect{12, 12, 1600, 900};
    QTest::newRow("144 dpi") << 144u << ScaledWindowRect{15, 15, 1920, 1080};
}

void HandOverTest::scalesTheWindowForTheMonitor()
{
    QFETCH(unsigned, dpi);
    QFETCH(ScaledWindowRect, expected);
    QCOMPARE(scaleWindowRect(dpi, 10, 10, 1280, 720), expected);
}

void HandOverTest::mapsThePortalPreference_data()
{
    QTest::addColumn<QVariant>("reply");
    QTest::addColumn<int>("expected"); // 1 dark, 0 light, -1 leave alone
    // Wraps a value in one D-Bus variant layer. The rows use none, one and two layers, so the
    // mapping must unwrap as deep as the value lies.
    auto nested = [](const QVariant &inner) { return QVariant::fromValue(QDBusVariant(inner)); };
    QTest::newRow("prefer dark") << nested(nested(QVariant::fromValue(1u))) << 1;
    QTest::newRow("prefer light") << nested(QVariant::fromValue(2u)) << 0;
    QTest::newRow("no preference leaves it") << nested(QVariant::fromValue(0u)) << -1;
    QTest::newRow("unknown value leaves it") << QVariant::fromValue(7u) << -1;
    QTest::newRow("odd type leaves it") << nested(QVariant(QStringLiteral("dark"))) << -1;
    // The value 1 would mean dark as an unsigned number; held as a signed int it must be left
    // alone, so the type is checked and not merely converted.
    QTest::newRow("signed number is an odd type") << nested(QVariant(1)) << -1;
    QTest::newRow("unreadable leaves it") << QVariant() << -1;
}

void HandOverTest::mapsThePortalPreference()
{
    QFETCH(QVariant, reply);
    QFETCH(int, expected);
    // Three steps in a row: the reply gives a colour scheme, that gives the light-theme setting in
    // the form Windows uses, and that gives the title bar. A value that cannot be read has to stay
    // empty through all of them.
    const std::optional<bool> dark = darkTitleBarFor(appsUseLightThemeFromColorScheme(colorSchemeFromVariant(reply)));
    // Flattens the optional into the column's numbers: true to 1, false to 0 and empty to -1.
    QCOMPARE(dark.has_value() ? int(*dark) : -1, expected);
    // The Windows side of the same rule.
    QCOMPARE(darkTitleBarFor(0u), std::optional(true));
    QCOMPARE(darkTitleBarFor(1u), std::optional(false));
    QCOMPARE(darkTitleBarFor(std::nullopt), std::nullopt);
}
