#include "shell/GuardedApplication.h"
#include "platform/ModalSeam.h"

#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <new>
#include <stdexcept>

// An exception escaping an event handler is one message, and the program
// goes on to its normal exit, where the libraries are saved.
class TestGuardedApplication : public QObject {
  Q_OBJECT

  static QString shownText(const QString& what) {
    return QStringLiteral("Действие прервано ошибкой: %1.\nПрограмма продолжает работу; "
                          "проверьте результат последнего действия.")
        .arg(what);
  }

private slots:
  void init() {
    Modal::setScripted(true);
    Modal::clearAnswers();
    Modal::clearShown();
  }

  void anEscapedExceptionIsShownAndTheProgramGoesOn_data() {
    QTest::addColumn<bool>("queued");
    QTest::newRow("a button's slot") << false;
    QTest::newRow("a queued call") << true;
  }
  void anEscapedExceptionIsShownAndTheProgramGoesOn() {
    QFETCH(bool, queued);
    QPushButton button(QStringLiteral("Сбой"));
    int clicks = 0;
    connect(&button, &QPushButton::clicked, this, [&] {
      if (++clicks == 1 && !queued)
        throw std::runtime_error("диск отключён");
    });
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));
    if (queued) {
      QTimer::singleShot(0, this, [] { throw std::bad_alloc(); });
      QTRY_COMPARE(Modal::shownBoxes().size(), 1);
      QCOMPARE(Modal::shownBoxes().front().text, shownText(QStringLiteral("не хватает памяти")));
    } else {
      QTest::mouseClick(&button, Qt::LeftButton);
      QCOMPARE(Modal::shownBoxes().size(), 1);
      QCOMPARE(Modal::shownBoxes().front().text, shownText(QStringLiteral("диск отключён")));
    }
    QCOMPARE(Modal::shownBoxes().front().icon, QMessageBox::Critical);
    // The window still answers.
    QTest::mouseClick(&button, Qt::LeftButton);
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(clicks, queued ? 2 : 3);
    QCOMPARE(Modal::shownBoxes().size(), 1);
  }

  // A handler that throws again while the message is up (a paint, say) is
  // logged, not stacked as box over box.
  void anEscapeWhileTheMessageIsUpAddsNoBox() {
    Modal::answerNext<QMessageBox>([](QMessageBox& box) {
      QTimer::singleShot(0, [] { throw std::runtime_error("снова"); });
      QTest::ignoreMessage(QtCriticalMsg, "Korvell: снова");
      QCoreApplication::processEvents();
      box.accept();
    });
    QTimer::singleShot(0, this, [] { throw std::runtime_error("сначала"); });
    QTRY_COMPARE(Modal::shownBoxes().size(), 1);
    QCOMPARE(Modal::pendingAnswers(), 0);
    QCOMPARE(Modal::shownBoxes().front().text, shownText(QStringLiteral("сначала")));
  }
};

// Not QTEST_MAIN: the guard is in the program's own application object.
int main(int argc, char** argv) {
  GuardedApplication application(argc, argv);
  TestGuardedApplication test;
  return QTest::qExec(&test, argc, argv);
}

#include "tst_guardedapplication.moc"
