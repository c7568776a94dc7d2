// Replays every input that once crashed or hung a fuzz harness, and the
// harnesses' seed inputs, through the same entry points. An input that
// breaks again aborts this program, naming the rule it broke.

#include "FuzzTargets.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace {
const QString kSourceDir = QStringLiteral(ZUDURED_SOURCE_DIR);
const QStringList kInputRoots = {kSourceDir + QStringLiteral("/tests/fuzz-regressions"),
                                 kSourceDir + QStringLiteral("/fuzz/seeds")};
} // namespace

class FuzzRegressions : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyFolderNamesATarget();
    void replay_data();
    void replay();
};

// A folder that names no target would be silently skipped.
void FuzzRegressions::everyFolderNamesATarget()
{
    for (const QString &root : kInputRoots) {
        const QStringList folders = QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString &folder : folders)
            QVERIFY2(fuzz::findTarget(folder.toUtf8().constData()), qPrintable(root + QLatin1Char('/') + folder));
    }
}

void FuzzRegressions::replay_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("path");
    for (const QString &root : kInputRoots) {
        for (const fuzz::Target &target : fuzz::targets()) {
            const QDir dir(root + QLatin1Char('/') + QLatin1String(target.name));
            for (const QFileInfo &file : dir.entryInfoList(QDir::Files, QDir::Name)) {
                const QString row = QDir(kSourceDir).relativeFilePath(file.absoluteFilePath());
                QTest::newRow(qPrintable(row)) << QString::fromLatin1(target.name) << file.absoluteFilePath();
            }
        }
    }
}

void FuzzRegressions::replay()
{
    QFETCH(QString, target);
    QFETCH(QString, path);
    QFile file(path);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.errorString()));
    const QByteArray input = file.readAll();
    fuzz::findTarget(target.toUtf8().constData())
        ->run(reinterpret_cast<const uint8_t *>(input.constData()), size_t(input.size()));
}

QTEST_GUILESS_MAIN(FuzzRegressions)
#include "tst_fuzzregressions.moc"
