// The exchanges with the NFC reader and tag through the stand-in library: what is traced
// before each library call, and how each of the library's results ends an exchange.
#include "base/Trace.h"
#include "nfc/NfcReaderLibrary.h"
#include "nfc/NfcTagTransfer.h"
#include "support/NfcStateFile.h"
#include "support/TestPaths.h"

#include <QTest>
#include <functional>

namespace {
// block_22 is the model code block the reads below expect. Its first two bytes 05 10 read low byte
// first give 0x1005 = 4101.
const QStringList kTag{"reader=present", "mode=uart", "idn=NFC READER 01", "tag=present", "block_22=05100000",
                       "block_0=5e010000"};
}

using Outcome = NfcTagTransfer::Outcome;
// Needed so Outcome can be a test data column and be fetched with QFETCH.
Q_DECLARE_METATYPE(Outcome)

class NfcTagTransferTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup()
    {
        // Removes any sink set by a test, since the sink's lambda captures locals that are gone
        // once that test returns.
        Trace::setSink({});
        NfcStateFile::unsetVariable();
    }

    void commandIsTracedBeforeTheLibraryIsCalled_data()
    {
        QTest::addColumn<QString>("traced");
        QTest::addColumn<QString>("counter");
        QTest::addColumn<int>("exchange");
        QTest::newRow("protocol selection") << "010D = strCmd" << "select_calls" << 0;
        QTest::newRow("read the model code") << "022016 = cmd" << "sendreceive_calls" << 1;
        // 350 is 0x015E and is written low byte first: block 00, then 5e 01 00 00.
        QTest::newRow("write the current") << "0221005e010000 = cmd" << "sendreceive_calls" << 2;
    }

    void commandIsTracedBeforeTheLibraryIsCalled()
    {
        QFETCH(QString, traced);
        QFETCH(QString, counter);
        QFETCH(int, exchange);
        // count_calls=on makes the library record its call counts in the state file, which
        // state.value(counter) reads back.
        NfcStateFile state(kTag + QStringList{"count_calls=on"});
        NfcReaderLibrary library(TestPaths::binDir());
        NfcTagTransfer transfer(library);
        QStringList callsWhenTraced;
        // Records the counter at the moment the command is traced. An empty value means the
        // library had not yet been called.
        Trace::setSink([&](const QString &line) {
            if (line == traced)
                callsWhenTraced << state.value(counter);
        });

        const std::function<bool()> exchanges[] = {
            [&] { return transfer.selectProtocol(); },
            [&] { return transfer.readBlock(NfcTagTransfer::modelCodeBlock).outcome == Outcome::Done; },
            [&] { return transfer.writeOutputCurrent(350) == Outcome::Done; },
        };
        QVERIFY(exchanges[exchange]());

        // Traced once, while the library had not been called yet; called once afterwards.
        QCOMPARE(callsWhenTraced, QStringList{QString()});
        QCOMPARE(state.value(counter), QString("1"));
    }

    void libraryResultsEndAnExchange_data()
    {
        QTest::addColumn<QStringList>("stateLines");
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<QString>("traced");
        QTest::newRow("answered") << QStringList() << Outcome::Done << "022016 = cmd";
        // A result code of 0x80 alone counts as success, while 87 carries further bits and ends as
        // TagFailure.
        QTest::newRow("0x80 result code is success") << QStringList{"result_code=80"} << Outcome::Done << "022016 = cmd";
        QTest::newRow("error bit in the result code") << QStringList{"result_code=87"} << Outcome::TagFailure
                                                      << "022016 = cmd";
        // This is the one row whose expected trace is an error line rather than the command.
        QTest::newRow("tag out of range") << QStringList{"sendreceive_result=4"} << Outcome::CommunicationError
                                          << "Error : Communication error";
        QTest::newRow("board not connected") << QStringList{"sendreceive_result=5"} << Outcome::BoardNotConnected
                                             << "022016 = cmd";
        QTest::newRow("other result") << QStringList{"sendreceive_result=9"} << Outcome::OtherFailure
                                      << "022016 = cmd";
    }

    void libraryResultsEndAnExchange()
    {
        QFETCH(QStringList, stateLines);
        QFETCH(Outcome, outcome);
        QFETCH(QString, traced);
        NfcStateFile state(kTag + stateLines);
        NfcReaderLibrary library(TestPaths::binDir());
        NfcTagTransfer transfer(library);
        Trace::startCapture();

        const NfcTagTransfer::BlockRead read = transfer.readBlock(NfcTagTransfer::modelCodeBlock);

        const QStringList lines = Trace::takeCaptured();
        Trace::stopCapture();
        QCOMPARE(read.outcome, outcome);
        QVERIFY2(lines.contains(traced), qPrintable(lines.join('\n')));
        // Only a Done read carries a value, here 4101 from block_22's bytes 05 10. Every other
        // outcome leaves 0.
        QCOMPARE(read.value, outcome == Outcome::Done ? 4101 : 0);
    }

    void missingLibraryIsTracedAndNothingIsSent()
    {
        QTemporaryDir empty;
        // An empty temporary folder holds no library, so no function can be resolved.
        NfcReaderLibrary library(empty.path());
        NfcTagTransfer transfer(library);
        Trace::startCapture();

        QCOMPARE(transfer.readBlock(NfcTagTransfer::outputCurrentBlock).outcome, Outcome::NotResolved);
        QVERIFY(!transfer.selectProtocol());
        QCOMPARE(transfer.writeOutputCurrent(700), Outcome::NotResolved);

        // Each failed call is traced with the function it could not resolve, in call order.
        QCOMPARE(Trace::takeCaptured(), (QStringList{"sendReceive function fail", "select function fail",
                                                     "sendReceive function fail"}));
        Trace::stopCapture();
    }
};

QTEST_MAIN(NfcTagTransferTest)
#include "tst_NfcTagTransfer.moc"
