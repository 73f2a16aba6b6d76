/*
 * Checks a result type that holds either a value or a failure, with and without a value to carry.
 * Two helpers pick the outcome from their argument, and the tests read it back.
 */
#include "Result.h"

#include <QString>
#include <QTest>
#include <memory>

using namespace qb;

namespace {

struct Failure {
    QString text;
};

Result<int, Failure> half(int n)
{
    if (n % 2 != 0)
        return Failure{QStringLiteral("odd")};
    return n / 2;
}

Result<void, Failure> check(bool fine)
{
    if (!fine)
        return Failure{QStringLiteral("no")};
    return {};
}

} // namespace

class ResultTest : public QObject
{
    Q_OBJECT
private slots:
    void valueOrError()
    {
        const auto four = half(8);
        QVERIFY(four.ok() && four);
        QCOMPARE(*four, 4);
        const auto odd = half(3);
        QVERIFY(!odd);
        QCOMPARE(odd.error().text, QStringLiteral("odd"));
    }

    void successWithoutValue()
    {
        QVERIFY(check(true));
        QVERIFY((Result<void, Failure>().ok()));
        QCOMPARE(check(false).error().text, QStringLiteral("no"));
    }

    void moveOnlyValueIsHandedOn()
    {
        Result<std::unique_ptr<int>, Failure> made(std::make_unique<int>(7));
        // value() is called on an rvalue, so the unique_ptr can be moved out; a unique_ptr cannot
        // be copied.
        const std::unique_ptr<int> taken = std::move(made).value();
        QCOMPARE(*taken, 7);
    }
};

QTEST_GUILESS_MAIN(ResultTest)
#include "tst_Result.moc"
