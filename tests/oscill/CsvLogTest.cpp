// The CSV log: number formatting, the header, rotation into parts, flushing without being
// asked, refusing to write over a file, and a log that survives kill -9 of its process.

#include "CsvLogWriter.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// The values exercise the header's special cases: the comma in the drive name forces quotes, the 5
// ms must be padded to ".005", and the second column has no unit, so its heading carries no
// brackets. UTC keeps the expected text the same in whatever time zone the test runs.
csvlog::Header twoColumns() {
    return {QStringLiteral("Pump, north"),
            7,
            QDateTime(QDate(2026, 5, 4), QTime(3, 2, 1, 5), Qt::UTC),
            {{QStringLiteral("运行频率"), QStringLiteral("Hz"), 2}, {QStringLiteral("count"), {}, 0}}};
}

csvlog::Row row(int64_t ms, int64_t a, int64_t b) {
    csvlog::Row r;
    r.ms = ms;
    r.values[0] = a;
    r.values[1] = b;
    return r;
}

// A file that cannot be opened gives the same empty array as an empty file, so callers notice it
// through the parse result or the row count.
QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(CsvLog, ValuesAreWrittenInUnitsWithTheirDecimals) {
    struct Case {
        int64_t raw;
        int decimals;
        const char* text;
    };
    // The raw integer is divided by ten to the number of decimals. -5 with 2 decimals must keep
    // its sign although the whole part is 0, 4294967295 does not fit a signed 32-bit integer, and
    // a missing value leaves the field empty while its comma stays.
    const Case cases[] = {{5000, 2, "50.00"},
                          {5, 2, "0.05"},
                          {-5, 2, "-0.05"},
                          {-1234, 1, "-123.4"},
                          {65535, 0, "65535"},
                          {0, 3, "0.000"},
                          {4294967295, 4, "429496.7295"},
                          {csvlog::kMissing, 2, ""}};
    for (const Case& c : cases) {
        QByteArray line;
        csvlog::appendRow(&line, row(20, 1, c.raw), 2, {{"a", "", 0}, {"b", "", c.decimals}});
        EXPECT_EQ(line, QByteArray("20,1,") + c.text + "\r\n") << c.raw << " " << c.decimals;
    }
}

TEST(CsvLog, HeaderNamesTheDriveTheStartAndTheColumns) {
    const QByteArray h = csvlog::headerText(twoColumns(), 3);
    EXPECT_EQ(h, QByteArray("\xEF\xBB\xBF"
                            "Drive,\"Pump, north\"\r\n"
                            "Station,7\r\n"
                            "Start,2026-05-04T03:02:01.005Z\r\n"
                            "Part,3\r\n"
                            "Time(ms),运行频率(Hz),count\r\n"));
    // The first part keeps the path as given; later parts put their number in front of the
    // extension.
    EXPECT_EQ(csvlog::partName("/d/log.csv", 1), "/d/log.csv");
    EXPECT_EQ(csvlog::partName("/d/log.csv", 12), "/d/log-12.csv");
}

TEST(CsvLog, RotatesIntoPartsAtTheSizeLimitAndLosesNoRow) {
    QTemporaryDir dir;
    const QString path = dir.filePath("log.csv");
    CsvLogWriter::Options options;
    // The header of this log takes about 108 bytes, which leaves some 290 for rows. The 200 rows
    // below are 11 to 16 bytes long, 3034 in all, so they need more than ten parts.
    options.rotateBytes = 400;
    CsvLogWriter log(path, twoColumns(), options);
    QString error;
    ASSERT_TRUE(log.start(&error)) << error.toStdString();
    for (int i = 0; i < 200; ++i)
        ASSERT_TRUE(log.push(row(int64_t(20) * i, 5000 + i, i)));
    // The counters, the file list and the files are looked at after stop(), because rows accepted
    // by push() may still be waiting to be written before it.
    log.stop();
    EXPECT_EQ(log.lostRows(), 0);
    EXPECT_EQ(log.writtenRows(), 200);
    const QStringList files = log.files();
    ASSERT_GT(files.size(), 5);
    // Runs on across the parts, so a row lost, doubled or swapped where one file ends and the next
    // begins shows up as a mismatch.
    int next = 0;
    for (int part = 1; part <= files.size(); ++part) {
        ASSERT_EQ(files[part - 1], csvlog::partName(path, part));
        const QByteArray bytes = contents(files[part - 1]);
        EXPECT_LE(bytes.size(), 400) << part;
        // Parsing a part by itself requires it to carry its own complete header, so that it can be
        // read without the parts before it.
        const csvlog::Parsed p = csvlog::parse(bytes);
        ASSERT_TRUE(p.ok) << part;
        EXPECT_EQ(p.header.value(3), QStringLiteral("Part,%1").arg(part));
        EXPECT_EQ(p.header.value(2), "Start,2026-05-04T03:02:01.005Z"); // every part: the same start
        EXPECT_EQ(p.columns, QStringList({"Time(ms)", "运行频率(Hz)", "count"}));
        for (const QStringList& fields : p.rows) {
            EXPECT_EQ(fields[0], QString::number(20 * next));
            EXPECT_EQ(fields[2], QString::number(next));
            ++next;
        }
    }
    EXPECT_EQ(next, 200);
}

TEST(CsvLog, FlushesOnItsOwnAndNeverWritesOverAFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("log.csv");
    CsvLogWriter::Options options;
    options.flushMs = 100;
    CsvLogWriter log(path, twoColumns(), options);
    EXPECT_FALSE(log.push(row(0, 1, 1))); // not started: the row is counted lost
    EXPECT_EQ(log.lostRows(), 1);
    QString error;
    ASSERT_TRUE(log.start(&error));
    for (int i = 0; i < 3; ++i)
        log.push(row(i, i, i));
    // Neither stopped nor synchronised: the rows reach the file by the writer's own flush.
    QElapsedTimer t;
    t.start();
    // Reading while the writer is still at work is fine here: a half-written last row is not
    // counted by parse(), and the loop simply looks again. The ten seconds are a limit for a slow
    // machine, far above the 100 ms flush interval.
    while (csvlog::parse(contents(path)).rows.size() < 3 && t.elapsed() < 10000)
        QThread::msleep(20);
    EXPECT_EQ(csvlog::parse(contents(path)).rows.size(), 3u);

    // The second writer gets the same path while the first is still running. It must refuse in
    // start() and name the file in its error.
    CsvLogWriter again(path, twoColumns());
    EXPECT_FALSE(again.start(&error));
    EXPECT_TRUE(error.contains("log.csv")) << error.toStdString();
    log.stop();
    EXPECT_EQ(csvlog::parse(contents(path)).rows.size(), 3u); // the first log is untouched
}

TEST(CsvLog, AReadBackStopsAtTheLastCompleteLine) {
    const QByteArray whole = csvlog::headerText(twoColumns(), 1) + "0,50.00,1\r\n20,50.01,2\r\n";
    const struct {
        QByteArray bytes;
        size_t rows;
    } cases[] = {{whole, 2}, {whole + "40,50.0", 2}, {whole + "40", 2}, {whole.left(whole.size() - 1), 1}};
    for (const auto& c : cases) {
        const csvlog::Parsed p = csvlog::parse(c.bytes);
        // A torn last row is no error as long as the header is whole.
        EXPECT_TRUE(p.ok);
        EXPECT_EQ(p.rows.size(), c.rows) << c.bytes.right(12).toStdString();
    }
}

// A child process logs a row every millisecond; killed with SIGKILL, its file holds every row it
// had pushed more than a second and a half before the kill, and parses to its last whole line.
TEST(CsvLog, SurvivesKillNine) {
    QTemporaryDir dir;
    const QString path = dir.filePath("killed.csv");
    QProcess child;
    child.start(QStringLiteral(DD_CSVLOG_CHILD), {path});
    ASSERT_TRUE(child.waitForStarted());
    long long pushed = 0;
    QElapsedTimer t;
    t.start();
    while (pushed < 500 && t.elapsed() < 30000) {
        child.waitForReadyRead(1000);
        // Taking whole lines keeps a number that is still arriving from being read short, such as
        // 50 for 500. After the loop, pushed holds the last count the child reported.
        while (child.canReadLine()) {
            const QByteArray line = child.readLine().trimmed();
            if (line.startsWith("pushed ")) pushed = line.mid(7).toLongLong();
        }
    }
    ASSERT_GE(pushed, 500);
    // The child goes on logging during this wait, while pushed keeps the earlier count. The file
    // may therefore hold more rows than pushed, which is why the check below is "at least".
    QThread::msleep(1500);
    child.kill();
    ASSERT_TRUE(child.waitForFinished());
    // Shows that the child was ended by the kill and did not return from main() with an error
    // code.
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
    const csvlog::Parsed p = csvlog::parse(contents(path));
    ASSERT_TRUE(p.ok);
    EXPECT_GE(qint64(p.rows.size()), pushed);
    // The child writes its loop counter as the time of the row, so the first field must equal the
    // row's position in the file.
    for (size_t i = 0; i < p.rows.size(); ++i)
        ASSERT_EQ(p.rows[i][0], QString::number(i)) << "rows are whole and in order";
}

} // namespace
