// Soak: thousands of exchanges against a simulated display that corrupts,
// cuts short and misaddresses a few percent of its replies. Every value the
// tool accepts must be the display's own, every failure must be reported,
// and nothing may be left behind: no open descriptor, no busy link.
// ZUDURED_SOAK_EXCHANGES sets the number of serial exchanges (default 2000).

#include "CommServerProcess.h"
#include "ControllerFixture.h"
#include "RecordingLinkHost.h"
#include "SimProcess.h"
#include "ZavDevice.h"
#include "link/DeviceLink.h"
#include "link/DeviceOperation.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {

const QStringList kFaults = {QStringLiteral("--corrupt"),       QStringLiteral("0.03"),
                             QStringLiteral("--truncate"),      QStringLiteral("0.02"),
                             QStringLiteral("--wrong-address"), QStringLiteral("0.03")};

constexpr double kTemp = 21.5;
constexpr double kHumidity = 64.0;

int openDescriptors()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size());
}

int soakExchanges()
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("ZUDURED_SOAK_EXCHANGES", &ok);
    return ok && n > 0 ? n : 2000;
}

// What the simulated display holds, as far as the tool can know it.
class DisplayTruth {
public:
    DisplayTruth()
    {
        zavsim::ZavDevice device;
        device.kiln().fix(kTemp, kHumidity);
        for (int i = 0; i < zavsim::ZavDevice::ParamCount; ++i)
            m_params[i] = {device.param(i)};
        for (int i = 0; i < 4; ++i)
            m_measurements[i] = uint16_t(device.measurement(i));
    }

    // A parameter write that was not confirmed may or may not have reached
    // the display: both values remain possible until the next read.
    void written(int index, uint16_t value, bool confirmed)
    {
        const uint8_t stored = m_device.writeParam(index, value);
        if (confirmed)
            m_params[index] = {stored};
        else
            m_params[index].insert(stored);
    }
    bool paramMayBe(int index, uint16_t value) const { return m_params[index].contains(value); }
    void paramRead(int index, uint16_t value) { m_params[index] = {value}; }
    // The range clamping of the display, on a scratch copy.
    uint8_t clamped(int index, uint16_t value) { return m_device.writeParam(index, value); }
    uint16_t measurement(int index) const { return m_measurements[index]; }

private:
    zavsim::ZavDevice m_device;
    QSet<uint16_t> m_params[zavsim::ZavDevice::ParamCount];
    uint16_t m_measurements[4] = {};
};

struct SoakCounts {
    int exchanges = 0;
    int accepted = 0;
    int reportedFailures = 0;
    int clampedWrites = 0;      // out of range: the display refuses them by design
};

} // namespace

class TestSoak : public QObject {
    Q_OBJECT

private:
    void runExchanges(const QString &port, int retrying, int count, quint32 seed, SoakCounts &counts);

private Q_SLOTS:
    void serialExchanges_data();
    void serialExchanges();
    void pagesThroughCommServer();
};

// Operations of up to 50 exchanges each: parameter reads, parameter writes
// (one in ten out of the display's range, which it answers with the clamped
// value: never a success) and measurement reads.
void TestSoak::runExchanges(const QString &port, int retrying, int count, quint32 seed, SoakCounts &counts)
{
    TCommSetup setup;
    setup.COMPort = port;
    setup.Retrying = uint8_t(retrying);
    RecordingLinkHost host;
    DeviceLink link(setup, host);
    DisplayTruth truth;
    QRandomGenerator random(seed);

    // One operation first: whatever the platform sets up once stays.
    DeviceOperation(link).end();
    const int descriptorsBefore = openDescriptors();

    while (counts.exchanges < count) {
        DeviceOperation operation(link);
        QVERIFY2(operation, qPrintable(host.connectErrors.join(QLatin1Char(' '))));
        QVERIFY(link.WaitForDevice());
        const int end = std::min(count, counts.exchanges + 50);
        for (; counts.exchanges < end; ++counts.exchanges) {
            const int kind = random.bounded(4);
            bool ok = false;
            bool clamped = false;
            if (kind <= 1) {
                const uint8_t index = uint8_t(random.bounded(zavsim::ZavDevice::ParamCount));
                const ExchangeResult reply = link.ExchangeShort(setup.ComParam, index, 0, link.ShortReplyLength(), 0, false);
                const uint16_t value = reply.value();
                ok = reply.ok();
                if (ok) {
                    QVERIFY2(truth.paramMayBe(index, value),
                             qPrintable(QStringLiteral("parameter %1 read as %2").arg(index).arg(value)));
                    truth.paramRead(index, value);
                }
            } else if (kind == 2) {
                const uint8_t index = uint8_t(3 + random.bounded(6));
                const bool outOfRange = random.bounded(10) == 0;
                const uint16_t wanted = outOfRange ? uint16_t(201 + random.bounded(300))
                                                   : truth.clamped(index, uint16_t(random.bounded(201)));
                const ExchangeResult reply =
                    link.ExchangeShort(setup.ComParam, index, wanted, link.ShortReplyLength(), wanted, true);
                ok = reply.ok();
                if (ok)
                    QCOMPARE(reply.value(), wanted);
                QVERIFY2(!(ok && outOfRange), "a write the display clamped was taken as done");
                clamped = outOfRange;
                truth.written(index, wanted, ok);
            } else {
                const uint8_t index = uint8_t(random.bounded(4));
                const ExchangeResult reply =
                    link.ExchangeShort(setup.ComMeasure, index, 0, link.ShortReplyLength(), 0, false);
                ok = reply.ok();
                if (ok)
                    QCOMPARE(reply.value(), truth.measurement(index));
            }
            counts.accepted += ok ? 1 : 0;
            counts.reportedFailures += ok || clamped ? 0 : 1;
            counts.clampedWrites += clamped ? 1 : 0;
        }
        operation.end();
        QVERIFY(!link.LinkBusy());
    }

    QVERIFY(!link.LinkBusy());
    QVERIFY(!link.LinkOpen());
    QCOMPARE(openDescriptors(), descriptorsBefore);
    QVERIFY(host.connectErrors.isEmpty());
}

void TestSoak::serialExchanges_data()
{
    QTest::addColumn<int>("retrying");
    QTest::addColumn<int>("count");
    QTest::newRow("Retrying 3") << 3 << soakExchanges();
    // Without retries the faults must surface as reported failures.
    QTest::newRow("Retrying 1") << 1 << std::max(300, soakExchanges() / 10);
}

void TestSoak::serialExchanges()
{
    QFETCH(int, retrying);
    QFETCH(int, count);
    SimProcess sim(kFaults + QStringList{QStringLiteral("--seed"), QString::number(retrying), QStringLiteral("--temp"),
                                         QString::number(kTemp), QStringLiteral("--rh"), QString::number(kHumidity)});
    QVERIFY2(sim.start(), qPrintable(sim.error()));

    SoakCounts counts;
    runExchanges(sim.ptyPath(), retrying, count, quint32(retrying), counts);
    if (QTest::currentTestFailed())
        return;
    qInfo("Retrying %d: %d exchanges, %d accepted, %d failed through faults and reported, %d clamped writes "
          "refused",
          retrying, counts.exchanges, counts.accepted, counts.reportedFailures, counts.clampedWrites);
    QCOMPARE(counts.exchanges, count);
    QCOMPARE(counts.accepted + counts.reportedFailures + counts.clampedWrites, count);
    if (retrying == 1)
        QVERIFY(counts.reportedFailures > 0);
    else    // faults rarely beat three attempts
        QVERIFY(counts.reportedFailures < count / 100);
    QVERIFY(sim.stop());
}

// All 32 pages written and read back through the comm server, each page
// tried again (as an operator would) while the display's faults make it
// fail. A page read that reports success must hold what was written.
void TestSoak::pagesThroughCommServer()
{
    QTemporaryDir dir;
    const QString flashPath = dir.filePath(QStringLiteral("flash.bin"));
    SimProcess sim(kFaults + QStringList{QStringLiteral("--seed"), QStringLiteral("7"), QStringLiteral("--flash"), flashPath});
    QVERIFY2(sim.start(), qPrintable(sim.error()));
    CommServerProcess server(sim.ptyPath());
    QVERIFY2(server.start(), qPrintable(server.error()));

    ControllerFixture fixture(QStringLiteral("[Comm]\nType=1\nTCPHost=%1\nTCPPort=%2\nRetrying=3\nTimeOut=100\n")
                                  .arg(server.host())
                                  .arg(server.port()));
    QVERIFY2(fixture.start(), qPrintable(fixture.startError));
    TFormConfigZudured &form = *fixture.form;

    DeviceOperation(form.Link).end();
    const int descriptorsBefore = openDescriptors();

    QRandomGenerator random(11);
    std::array<uint8_t, kImageSize> written{};
    for (uint8_t &b : written)
        b = uint8_t(random.bounded(256));

    constexpr int kTries = 10;
    int failedWrites = 0;
    int failedReads = 0;
    auto onePage = [&](uint8_t page, bool write) {
        for (int attempt = 0; attempt < kTries; ++attempt) {
            DeviceOperation operation(form.Link);
            if (!operation || !form.Link.WaitForDevice())
                continue;
            form.TransferError = false;
            if (write) {
                std::copy_n(written.begin() + page * kPageSize, kPageSize, form.Image.page(page));
                form.WriteFlashPage(page);
            } else {
                std::fill_n(form.Image.page(page), kPageSize, uint8_t(0));
                form.ReadFlashPage(page);
            }
            operation.end();
            if (!form.TransferError) {
                if (!write && !std::equal(written.begin() + page * kPageSize,
                                          written.begin() + (page + 1) * kPageSize, form.Image.page(page)))
                    return QStringLiteral("page %1 read back as success but differs").arg(page);
                return QString();
            }
            (write ? failedWrites : failedReads)++;
        }
        return QStringLiteral("page %1 failed %2 times").arg(page).arg(kTries);
    };
    for (uint8_t page = 0; page < kPageCount; ++page) {
        const QString problem = onePage(page, true);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }
    for (uint8_t page = 0; page < kPageCount; ++page) {
        const QString problem = onePage(page, false);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }
    qInfo("32 pages through the comm server: %d page writes and %d page reads reported as failed and repeated",
          failedWrites, failedReads);

    QVERIFY(!form.Link.LinkBusy());
    QVERIFY(!form.Link.LinkOpen());
    QCOMPARE(openDescriptors(), descriptorsBefore);
    QVERIFY(fixture.ui.errors.isEmpty());
    QVERIFY(fixture.ui.messages.isEmpty());

    // The display holds what was written.
    QVERIFY(sim.stop());
    QFile flash(flashPath);
    QVERIFY(flash.open(QIODevice::ReadOnly));
    const QByteArray stored = flash.readAll();
    QCOMPARE(stored.size(), kImageSize);
    QVERIFY(std::equal(written.begin(), written.end(), reinterpret_cast<const uint8_t *>(stored.constData())));
}

QTEST_MAIN(TestSoak)
#include "tst_soak.moc"
