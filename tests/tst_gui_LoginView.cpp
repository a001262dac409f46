// The password dialog: refusals, the keyboard that cannot close it, and a single loginSuccess().
#include "dialogs/LoginView.h"
#include "dialogs/ServicePassword.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <algorithm>

namespace {
// Kept backwards so that not even this test program holds the password in the clear.
QString factoryPassword()
{
    QString text = QStringLiteral("stnemtsujdaMLK");
    std::reverse(text.begin(), text.end());
    return text;
}
}

class LoginViewTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir settingsDir;

    template<typename T>
    static T *child(QWidget &view, const char *name)
    {
        T *found = view.findChild<T *>(QString::fromLatin1(name));
        if (!found)
            qFatal("no child %s", name);
        return found;
    }

    static QLineEdit *field(LoginView &view) { return child<QLineEdit>(view, "pwdLineEdit"); }
    static QString errorText(LoginView &view) { return child<QLabel>(view, "errorLabel")->text(); }

    static void showActive(LoginView &view)
    {
        view.show();
        QApplication::setActiveWindow(&view);
        QVERIFY(QTest::qWaitForWindowActive(&view));
        field(view)->setFocus();
    }

    static void typeAndConfirm(LoginView &view, const QString &typed)
    {
        QTest::keyClicks(field(view), typed);
        QTest::mouseClick(child<QPushButton>(view, "okBtn"), Qt::LeftButton);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The factory password holds because no setting exists in this private folder.
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(settingsDir.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
        QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, settingsDir.path() + "/system");
        QVERIFY(!QSettings(ServicePassword::organisation(), ServicePassword::application())
                     .contains(ServicePassword::settingKey()));
    }

    void formHasItsSizeTextsAndPicture()
    {
        LoginView view;
        QCOMPARE(view.windowTitle(), QString("Dialog"));
        QCOMPARE(view.minimumSize(), QSize(400, 150));
        QCOMPARE(view.maximumSize(), QSize(400, 150));
        QCOMPARE(child<QLabel>(view, "label")->text(), QString("Enter the Password"));
        QCOMPARE(child<QPushButton>(view, "okBtn")->text(), QString("OK"));
        QCOMPARE(child<QPushButton>(view, "cancelBtn")->text(), QString("Cancel"));
        QCOMPARE(field(view)->echoMode(), QLineEdit::Password);
        QVERIFY(errorText(view).isEmpty());
        QVERIFY(!child<QLabel>(view, "iconLabel")->pixmap(Qt::ReturnByValue).isNull());
    }

    void otherCaseIsRefusedAndTheFieldCleared()
    {
        LoginView view;
        QSignalSpy success(&view, &LoginView::loginSuccess);
        showActive(view);
        QString wrongCase = factoryPassword();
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
        typeAndConfirm(view, QString());
        QCOMPARE(errorText(view), QString("Incorrect password"));
        QVERIFY(view.isVisible());
        QCOMPARE(success.count(), 0);
    }

    void keyboardCanNeitherConfirmNorClose_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
        QTest::newRow("Escape") << int(Qt::Key_Escape);
    }

    void keyboardCanNeitherConfirmNorClose()
    {
        QFETCH(int, key);
        LoginView view;
        QSignalSpy success(&view, &LoginView::loginSuccess);
        QSignalSpy finished(&view, &QDialog::finished);
        showActive(view);
        QTest::keyClicks(field(view), factoryPassword());
        QTest::keyClick(field(view), Qt::Key(key));
        QTest::keyClick(&view, Qt::Key(key));
        auto *ok = child<QPushButton>(view, "okBtn");
        ok->setFocus();
        QTest::keyClick(ok, Qt::Key(key));
        QVERIFY(view.isVisible());
        QCOMPARE(success.count(), 0);
        QCOMPARE(finished.count(), 0);
        QCOMPARE(field(view)->text(), factoryPassword());
    }

    void fieldTakesTwentyCharacters()
    {
        LoginView view;
        showActive(view);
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
        bool hiddenWhenSignalled = true;
        connect(&view, &LoginView::loginSuccess, this, [&] { hiddenWhenSignalled = !view.isVisible(); });
        typeAndConfirm(view, factoryPassword());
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
        QTimer::singleShot(0, &view, [&] {
            field(view)->setText(factoryPassword());
            QTest::mouseClick(child<QPushButton>(view, "okBtn"), Qt::LeftButton);
        });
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
        QTest::keyClicks(field(view), QStringLiteral("half"));
        QTest::mouseClick(child<QPushButton>(view, "cancelBtn"), Qt::LeftButton);
        QVERIFY(!view.isVisible());
        QVERIFY(field(view)->text().isEmpty());
        QVERIFY(errorText(view).isEmpty());
        QCOMPARE(success.count(), 0);
    }
};

QTEST_MAIN(LoginViewTest)
#include "tst_gui_LoginView.moc"
