/*
 * Checks request frames against fixed byte strings and the reply parsers against frames made here.
 * The reply makers reuse the request builders and change only the first and last byte, so most
 * parser rows depend on those builders; the literal requests and the literal worked reply tie both
 * sides to known bytes. Qt Test runs a slot once for each row of the table filled by the slot of
 * the same name ending in _data. Rows with several errors in one frame fix the order in which a
 * parser decides, and output variables preset to a marker show whether it wrote a result before
 * refusing.
 */
#include "link/FrameCodec.h"

#include <QTest>

// QTest::addColumn and QFETCH look up the column type as a metatype, so the enum has to be
// declared before it can be a table column.
Q_DECLARE_METATYPE(FrameStatus)

namespace {
constexpr uint8_t kAddress = 0xE1;

// Makes a deep copy, so a row keeps its bytes when the same buffer is used to build the next
// frame.
QByteArray bytes(const FrameBuffer &frame, int length)
{
    return QByteArray(reinterpret_cast<const char *>(frame.data()), length);
}

// Bytes after the content stay zero. The content must fit in a FrameBuffer, because std::copy does
// not check the size of its target.
FrameBuffer frameOf(const QByteArray &content)
{
    FrameBuffer frame{};
    std::copy(content.begin(), content.end(), frame.begin());
    return frame;
}

// A well-formed short reply: the value request of the same fields with the
// reply's start and end bytes.
QByteArray makeShortReply(uint8_t command, uint8_t index, uint16_t value, uint8_t address = kAddress)
{
    FrameBuffer frame{};
    // The last argument adds the four value digits, which puts the end byte at index 12. The
    // checksum covers neither the start nor the end byte, so it still fits after both are
    // replaced.
    BuildShortRequest(frame, address, command, index, value, true);
    frame[0] = STX;
    frame[12] = ETX;
    return bytes(frame, kShortReplyLength);
}

QByteArray makeBlockReply(uint8_t command, uint8_t blockNumber, const BlockBuffer &data, bool withData)
{
    FrameBuffer frame{};
    const int length = BuildBlockRequest(frame, data, blockNumber, kAddress, command, withData);
    // The end byte is found through the length because that depends on withData: 9 bytes without
    // the data, 521 with it.
    frame[0] = STX;
    frame[length - 1] = ETX;
    return bytes(frame, length);
}

// Holds each byte value exactly once, from 255 down to 0, so a swapped or shifted byte shows up in
// a comparison.
BlockBuffer countingBlock()
{
    BlockBuffer block{};
    for (int i = 0; i < kBlockSize; ++i)
        block[i] = uint8_t(255 - i);
    return block;
}
} // namespace

class TestFrameCodec : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void workedRequests_data()
    {
        QTest::addColumn<QByteArray>("built");
        QTest::addColumn<QByteArray>("expected");
        FrameBuffer frame{};
        int n = BuildShortRequest(frame, kAddress, 0x00, 0, 0, false);
        QTest::newRow("short read, command 0 index 0")
            << bytes(frame, n) << QByteArray::fromHex("01 E1 30 30 30 30 30 30 04");
        // Each nibble is sent as 0x30 plus its value. 100 is 0x0064, sent as 30 30 36 34, and the
        // checksum 0x00 ^ 0x05 ^ 0x64 = 0x61 as 36 31. The address is sent raw as one byte and
        // stays out of the checksum.
        n = BuildShortRequest(frame, kAddress, 0x00, 5, 100, true);
        QTest::newRow("short write, index 5 value 100")
            << bytes(frame, n) << QByteArray::fromHex("01 E1 30 30 30 35 30 30 36 34 36 31 04");
        // The checksum is 0xF1 ^ 0x38 = 0xC9, sent as 3C 39: nibbles above 9 run on after '9' as
        // ':' to '?', not as letters.
        n = BuildBlockRequest(frame, BlockBuffer{}, 56, kAddress, 0xF1, false);
        QTest::newRow("block read, block 56")
            << bytes(frame, n) << QByteArray::fromHex("01 E1 3F 31 33 38 3C 39 04");
        n = BuildShortRequest(frame, kAddress, 0x50, 3, 0xABCD, true);
        QTest::newRow("value 0xABCD as 3A 3B 3C 3D")
            << bytes(frame, n).mid(6, 4) << QByteArray::fromHex("3A 3B 3C 3D");
        n = BuildShortRequest(frame, 0x00, 0xFF, 0xFF, 0, false);
        QTest::newRow("command and index 0xFF, raw address 0")
            << bytes(frame, n) << QByteArray::fromHex("01 00 3F 3F 3F 3F 30 30 04");
    }
    void workedRequests()
    {
        QFETCH(QByteArray, built);
        QFETCH(QByteArray, expected);
        QCOMPARE(built.toHex(' '), expected.toHex(' '));
    }

    void blockRequestWithData()
    {
        FrameBuffer frame{};
        const BlockBuffer block = countingBlock();
        QCOMPARE(BuildBlockRequest(frame, block, 57, kAddress, 0xF2, true), kBlockDataRequestLength);
        QCOMPARE(frame[0], SOH);
        QCOMPARE(frame[1], kAddress);
        QCOMPARE(bytes(frame, 6).mid(2), QByteArray("?239"));
        // The checksum starts from command and block number, and the loop adds the data bytes
        // before they are split into digits. The block's own bytes XOR to 0, so the total is 0xF2
        // ^ 0x39 = 0xCB.
        uint8_t checksum = 0xF2 ^ 57;
        for (int i = 0; i < kBlockSize; ++i) {
            QCOMPARE(DecodeByte(&frame[6 + 2 * i]), block[i]);
            QVERIFY(frame[6 + 2 * i] >= 0x30 && frame[6 + 2 * i] <= 0x3F);
            checksum ^= block[i];
        }
        // The checksum digits follow 6 header bytes and 2 * 256 data digits, hence index 518.
        QCOMPARE(DecodeByte(&frame[518]), checksum);
        QCOMPARE(frame[520], EOT);
    }

    void shortReply_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("checkIndex");
        QTest::addColumn<FrameStatus>("status");
        QTest::addColumn<int>("value");    // -1: not written

        const QByteArray worked = QByteArray::fromHex("02 E1 30 30 30 30 30 30 32 31 32 31 03");
        QTest::newRow("worked reply, value 33") << worked << 0x00 << 0 << false << FrameAccepted << 33;
        QTest::newRow("value 0xABCD")
            << makeShortReply(0x30, 2, 0xABCD) << 0x30 << 2 << true << FrameAccepted << 0xABCD;

        // The changed command digit also upsets the checksum, so four checks could fail here; the
        // start byte has to be reported.
        QByteArray allWrong = worked;
        allWrong[0] = 0x01;
        allWrong[1] = 0x61;
        allWrong[3] = 0x35;
        QTest::newRow("start, address and command wrong: start decides")
            << allWrong << 0x00 << 0 << false << FrameNoStx << -1;
        QByteArray lowAddress = worked;
        lowAddress[1] = 0x61;
        QTest::newRow("address compared raw: 0x61 for 0xE1")
            << lowAddress << 0x00 << 0 << false << FrameBadAddress << -1;
        QTest::newRow("command echo differs")
            << makeShortReply(0x50, 0, 33) << 0x00 << 0 << false << FrameBadEcho << -1;
        QTest::newRow("index echo differs, not checked")
            << makeShortReply(0x00, 7, 33) << 0x00 << 0 << false << FrameAccepted << 33;
        QTest::newRow("index echo differs, checked")
            << makeShortReply(0x00, 7, 33) << 0x00 << 0 << true << FrameBadEcho << -1;

        // Only the low nibble of a digit counts: 0x42 and 0x41 still read as 0x21 = 33, and 0xF2
        // still gives the checksum's first digit 2.
        QByteArray upperBits = worked;
        upperBits[8] = 0x42;   // 0x32 with other upper bits
        upperBits[9] = 0x41;
        upperBits[10] = char(0xF2);
        QTest::newRow("upper bits of characters ignored")
            << upperBits << 0x00 << 0 << true << FrameAccepted << 33;

        // The value is stored before the checksum is compared, so a caller must look at the status
        // before using it.
        QByteArray badChecksum = worked;
        badChecksum[11] = 0x30;
        QTest::newRow("checksum mismatch, value still written")
            << badChecksum << 0x00 << 0 << false << FrameBadChecksum << 33;
        // The checksum was made as 7 ^ 0x21 = 0x26, but the received index 6 gives 0x27. The
        // parser thus sums the index it received, not the one it was asked to expect.
        QByteArray echoInChecksum = makeShortReply(0x00, 7, 33);
        echoInChecksum[5] = 0x36;   // index 6 under a checksum made for 7
        QTest::newRow("unchecked index echo still enters the checksum")
            << echoInChecksum << 0x00 << 0 << false << FrameBadChecksum << 33;
        QByteArray noEtx = worked;
        noEtx[12] = 0x04;
        QTest::newRow("byte after checksum not ETX") << noEtx << 0x00 << 0 << false << FrameNoEtx << 33;
    }
    void shortReply()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, command);
        QFETCH(int, index);
        QFETCH(bool, checkIndex);
        QFETCH(FrameStatus, status);
        QFETCH(int, value);
        // A marker that no row expects as a value, so it survives only if the parser refused the
        // frame before storing anything.
        uint16_t out = 0x5A5A;
        QCOMPARE(ParseShortReply(frameOf(reply), out, kAddress, uint8_t(command), uint8_t(index), checkIndex),
                 int(status));
        QCOMPARE(int(out), value < 0 ? 0x5A5A : value);
    }

    void blockReply_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("command");
        QTest::addColumn<bool>("withData");
        QTest::addColumn<FrameStatus>("status");
        QTest::addColumn<int>("page");     // -1: not written

        // A page is two blocks, so the page is the block number divided by 2, rounded down. Pages
        // 0 to 31 are accepted; block 64 gives 32, which is refused but still written to the
        // output.
        const BlockBuffer data = countingBlock();
        QTest::newRow("block 56 is page 28")
            << makeBlockReply(0xF1, 56, data, true) << 0xF1 << true << FrameAccepted << 28;
        QTest::newRow("block 57 is page 28 too")
            << makeBlockReply(0xF1, 57, data, true) << 0xF1 << true << FrameAccepted << 28;
        QTest::newRow("block 62 is page 31")
            << makeBlockReply(0xF1, 62, data, true) << 0xF1 << true << FrameAccepted << 31;
        QTest::newRow("block 63 is page 31")
            << makeBlockReply(0xF1, 63, data, true) << 0xF1 << true << FrameAccepted << 31;
        QTest::newRow("block 64 is no page")
            << makeBlockReply(0xF1, 64, data, true) << 0xF1 << true << FrameBadPage << 32;
        QByteArray badPageAndSum = makeBlockReply(0xF1, 255, data, true);
        badPageAndSum[518] = 0x30;
        QTest::newRow("block 255: page decides before checksum")
            << badPageAndSum << 0xF1 << true << FrameBadPage << 127;
        QByteArray badSum = makeBlockReply(0xF1, 2, data, true);
        // Index 100 is the high digit of data byte 47, since 6 + 2 * 47 = 100. The byte changes
        // from 0xD0 to 0xC0, which leaves the checksum off by 0x10.
        badSum[100] = char(badSum[100] ^ 0x01);
        QTest::newRow("data byte changed: checksum") << badSum << 0xF1 << true << FrameBadChecksum << 1;
        QByteArray noEtx = makeBlockReply(0xF1, 2, data, true);
        noEtx[520] = 0x00;
        QTest::newRow("no ETX after checksum") << noEtx << 0xF1 << true << FrameNoEtx << 1;
        QTest::newRow("short form without data")
            << makeBlockReply(0xF2, 9, data, false) << 0xF2 << false << FrameAccepted << 4;
        QTest::newRow("command echo differs")
            << makeBlockReply(0xF2, 9, data, true) << 0xF1 << true << FrameBadEcho << -1;
        QByteArray noStx = makeBlockReply(0xF1, 9, data, true);
        noStx[0] = 0x01;
        noStx[1] = 0x61;
        QTest::newRow("no STX decides first") << noStx << 0xF1 << true << FrameNoStx << -1;
        QByteArray lowAddress = makeBlockReply(0xF1, 9, data, true);
        lowAddress[1] = 0x61;
        QTest::newRow("address compared raw") << lowAddress << 0xF1 << true << FrameBadAddress << -1;
    }
    void blockReply()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, command);
        QFETCH(bool, withData);
        QFETCH(FrameStatus, status);
        QFETCH(int, page);
        BlockBuffer block{};
        // The marker 0xEE is 238, above 127, the highest page a one-byte block number can give.
        uint8_t outPage = 0xEE;
        QCOMPARE(ParseBlockReply(frameOf(reply), block, outPage, kAddress, uint8_t(command), withData), int(status));
        QCOMPARE(int(outPage), page < 0 ? 0xEE : page);
        if (status == FrameAccepted && withData)
            QVERIFY(block == countingBlock());
    }
};

QTEST_APPLESS_MAIN(TestFrameCodec)
#include "tst_framecodec.moc"
