// The password dialog: refusals, the keyboard that cannot close it, and a single loginSuccess().
#include "dialogs/LoginView.h"
#include "dialogs/ServicePassword.h"
#include "support-gui/Find.h"
#include "support-gui/KeyPresses.h"
#include "support/FactoryPassword.h"
#include "support/SettingsSandbox.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

class LoginViewTest : public QObject
{
    Q_OBJECT

private:
    // Settings are read and written in a private folder, so no stored service password overrides
    // the factory one.
    SettingsSandbox settingsSandbox;

    static QLineEdit *field(LoginView &view) { return Find::child<QLineEdit>(view, "pwdLineEdit"); }
    static QString errorText(LoginView &view) { return Find::child<QLabel>(view, "errorLabel")->text(); }

    // The field is given focus after showing, so key clicks sent to it are taken as typing.
    static void showActive(LoginView &view)
    {
        QVERIFY(KeyPresses::showActive(view));
        field(view)->setFocus();
    }

    // Confirmation is by mouse click, because keyboardCanNeitherConfirmNorClose shows the keyboard
    // cannot confirm.
    static void typeAndConfirm(LoginView &view, const QString &typed)
    {
        QTest::keyClicks(field(view), typed);
        QTest::mouseClick(Find::child<QPushButton>(view, "okBtn"), Qt::LeftButton);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The factory password holds because no setting exists in this private folder.
        QVERIFY(settingsSandbox.enter());
        QVERIFY(!QSettings(ServicePassword::organisation(), ServicePassword::application())
                     .contains(ServicePassword::settingKey()));
    }

    void formHasItsSizeTextsAndPicture()
    {
        LoginView view;
        QCOMPARE(view.windowTitle(), QString("Dialog"));
        QCOMPARE(view.minimumSize(), QSize(400, 150));
        QCOMPARE(view.maximumSize(), QSize(400, 150));
        QCOMPARE(Find::child<QLabel>(view, "label")->text(), QString("Enter the Password"));
        QCOMPARE(Find::child<QPushButton>(view, "okBtn")->text(), QString("OK"));
        QCOMPARE(Find::child<QPushButton>(view, "cancelBtn")->text(), QString("Cancel"));
        QCOMPARE(field(view)->echoMode(), QLineEdit::Password);
        QVERIFY(errorText(view).isEmpty());
        QVERIFY(!Find::child<QLabel>(view, "iconLabel")->pixmap(Qt::ReturnByValue).isNull());
    }

    void otherCaseIsRefusedAndTheFieldCleared()
    {
        LoginView view;
        QSignalSpy success(&view, &LoginView::loginSuccess);
        showActive(view);
        QString wrongCase = FactoryPassword::text();
        // Only the fourth character (index 3) is upper-cased, so the guess differs from the
        // password just by case.
        wrongCase[3] = wrongCase.at(3).toUpper();
        typeAndConfirm(view, wrongCase);
        QCOMPARE(errorText(view), QString("Incorrect password"));
        QVERIFY(field(view)->text().isEmpty());
        QVERIFY(field(view)->hasFocus());
        QVERIFY(view.isVisible());
        QCOMPARE(success.count(), 0);
    }

    void emptyFieldIsRefused()
    {
        LoginView view;
        QSignalSpy success(&view, &LoginView::loginSuccess);
        showActive(view);
        // An empty string types nothing, so OK is pressed on an empty field.
        typeAndConfirm(view, QString());
        QCOMPARE(errorText(view), QString("Incorrect password"));
        QVERIFY(view.isVisible());
        QCOMPARE(success.count(), 0);
    }

    void keyboardCanNeitherConfirmNorClose_data()
    {
        // One data row for each key, read back through the int column "key".
        KeyPresses::addKeyRows({Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape});
    }

    void keyboardCanNeitherConfirmNorClose()
    {
        QFETCH(int, key);
        LoginView view;
        QSignalSpy success(&view, &LoginView::loginSuccess);
        QSignalSpy finished(&view, &QDialog::finished);
        showActive(view);
        QTest::keyClicks(field(view), FactoryPassword::text());
        // The key goes to the field, then to the dialog, then to the OK button once it has focus;
        // none of the three routes may confirm or close.
        QTest::keyClick(field(view), Qt::Key(key));
        QTest::keyClick(&view, Qt::Key(key));
        auto *ok = Find::child<QPushButton>(view, "okBtn");
        ok->setFocus();
        QTest::keyClick(ok, Qt::Key(key));
        QVERIFY(view.isVisible());
        QCOMPARE(success.count(), 0);
        QCOMPARE(finished.count(), 0);
        // The typed password must survive all three key presses unchanged.
        QCOMPARE(field(view)->text(), FactoryPassword::text());
    }

    void fieldTakesTwentyCharacters()
    {
        LoginView view;
        showActive(view);
        // Typing 25 characters keeps 20: the field's maximum length drops the last 5.
        QTest::keyClicks(field(view), QString(25, QLatin1Char('x')));
        QCOMPARE(field(view)->text(), QString(20, QLatin1Char('x')));
        QCOMPARE(field(view)->maxLength(), 20);
    }

    void correctPasswordAfterRefusalClearsRedTextEmitsOnceAndHides()
    {
        LoginView view;
        QSignalSpy success(&view, &LoginView::loginSuccess);
        showActive(view);
        typeAndConfirm(view, QStringLiteral("guess"));
        QCOMPARE(errorText(view), QString("Incorrect password"));
        // Starts true; the handler stores whether the dialog was still visible when loginSuccess
        // was emitted. The check below requires that it was, so the signal comes before the dialog
        // hides.
        bool hiddenWhenSignalled = true;
        connect(&view, &LoginView::loginSuccess, this, [&] { hiddenWhenSignalled = !view.isVisible(); });
        typeAndConfirm(view, FactoryPassword::text());
        QCOMPARE(success.count(), 1);
        QVERIFY(!hiddenWhenSignalled);
        QVERIFY(!view.isVisible());
        QVERIFY(errorText(view).isEmpty());
        QVERIFY(field(view)->text().isEmpty());
    }

    void correctPasswordEndsTheModalRun()
    {
        LoginView view;
        QSignalSpy success(&view, &LoginView::loginSuccess);
        // A zero-delay timer runs inside exec()'s event loop, so the click happens while the
        // dialog runs modally.
        QTimer::singleShot(0, &view, [&] {
            field(view)->setText(FactoryPassword::text());
            QTest::mouseClick(Find::child<QPushButton>(view, "okBtn"), Qt::LeftButton);
        });
        // The reject after ten seconds stops exec() from blocking the run if the OK click never
        // ends it.
        QTimer::singleShot(10000, &view, &QDialog::reject); // only when OK failed to end it
        view.exec();
        QCOMPARE(success.count(), 1);
        QVERIFY(!view.isVisible());
    }

    void cancelClearsEverythingAndHides()
    {
        LoginView view;
        QSignalSpy success(&view, &LoginView::loginSuccess);
        showActive(view);
        typeAndConfirm(view, QStringLiteral("wrong"));
        // Half-typed text after a refusal, so Cancel has both an error text and field text to
        // clear.
        QTest::keyClicks(field(view), QStringLiteral("half"));
        QTest::mouseClick(Find::child<QPushButton>(view, "cancelBtn"), Qt::LeftButton);
        QVERIFY(!view.isVisible());
        QVERIFY(field(view)->text().isEmpty());
        QVERIFY(errorText(view).isEmpty());
        QCOMPARE(success.count(), 0);
    }
};

QTEST_MAIN(LoginViewTest)
#include "tst_gui_LoginView.moc"
