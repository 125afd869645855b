#include "components/controls/JapaneseEra.h"
#include "components/controls/plDateEdit.h"
#include "platform/widgets/Dialogs.h"
#include "tests/support/FixedClock.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>
#include <optional>

using Style = TplDateEdit::TplDateEditStyle;
Q_DECLARE_METATYPE(TplDateEdit::TplDateEditStyle)

// A window with a field before and after the entry under test.
struct DateWindow {
    QWidget window;
    QLineEdit *before = new QLineEdit(&window);
    TplDateEdit *edit = new TplDateEdit(&window);
    QLineEdit *after = new QLineEdit(&window);
    Dialogs::Script script;

    explicit DateWindow(Style style = TplDateEdit::desYearMonthDay)
    {
        before->setObjectName("before");
        after->setObjectName("after");
        auto *layout = new QHBoxLayout(&window);
        layout->addWidget(before);
        layout->addWidget(edit);
        layout->addWidget(after);
        edit->setEditStyle(style);
        window.show();
        QApplication::setActiveWindow(&window);
        if (!QTest::qWaitForWindowActive(&window))
            qFatal("window not active");
    }

    // "era=平成;y=31;m=4;d=30;ap=午後;h=11;n=59;s=0"
    void fill(const QString &input)
    {
        for (const QString &item : input.split(u';', Qt::SkipEmptyParts)) {
            const QString key = item.section(u'=', 0, 0), value = item.section(u'=', 1);
            if (key == u"era")
                edit->gengoCombo()->setCurrentIndex(edit->gengoCombo()->findText(value));
            else if (key == u"ap")
                edit->ampmCombo()->setCurrentIndex(edit->ampmCombo()->findText(value));
            else if (key == u"y")
                edit->yearEdit()->setText(value);
            else if (key == u"m")
                edit->monthEdit()->setText(value);
            else if (key == u"d")
                edit->dayEdit()->setText(value);
            else if (key == u"h")
                edit->hourEdit()->setText(value);
            else if (key == u"n")
                edit->minuteEdit()->setText(value);
            else if (key == u"s")
                edit->secondEdit()->setText(value);
            else
                qFatal("unknown field %s", qPrintable(key));
        }
    }

    // The eight texts in focus order, joined by "|".
    QString shown() const
    {
        return QStringList{edit->gengoCombo()->currentText(), edit->yearEdit()->text(),
                           edit->monthEdit()->text(),         edit->dayEdit()->text(),
                           edit->ampmCombo()->currentText(),  edit->hourEdit()->text(),
                           edit->minuteEdit()->text(),        edit->secondEdit()->text()}
            .join(u'|');
    }

    std::optional<QDateTime> read() { return edit->dateTime(); }

    QString focusName() const
    {
        return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
    }
};

static QDateTime wall(const QString &text)
{
    QDateTime t = QDateTime::fromString(text, "yyyy-MM-dd HH:mm");
    t.setTimeSpec(Qt::UTC);
    return t;
}

class TstDateEdit : public QObject {
    Q_OBJECT
private slots:
    void erasComeFromIcu();
    void eraFormats_data();
    void eraFormats();
    void emptyEntry();
    void reading_data();
    void reading();
    void checkGivesTheEntrysAnswer_data() { reading_data(); }
    void checkGivesTheEntrysAnswer();
    void twoDigitYearsTakeTheCurrentCentury_data();
    void twoDigitYearsTakeTheCurrentCentury();
    void writing_data();
    void writing();
    void writingTheStoredValueRefreshes();
    void outOfRangeValueIsRefused();
    void gengoSwitchRedisplays();
    void styleLayout_data();
    void styleLayout();
    void styleChangeEmpties();
    void disableAndEnableRestoreColours();
    void focusColours();
    void enterMovesOn();
    void keysInTheFields();
    void deleteClearsTheEraList();
    void downOpensTheListAndEnterMovesOn();
    void withoutTabStopTabPassesOver();
    void formTabOrderPlacesTheFields();
    void exitCheckHoldsTheFocus();
    void exitHandlerReadingABadValueShowsOneMessage();
    void getAge_data();
    void getAge();
};

void TstDateEdit::erasComeFromIcu()
{
    const QVector<JapaneseEra::Era> &eras = JapaneseEra::eras();
    QVERIFY(eras.size() >= 5);
    const QStringList names{"明治", "大正", "昭和", "平成", "令和"};
    const QList<int> years{1868, 1912, 1926, 1989, 2019};
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(eras[i].name, names[i]);
        QCOMPARE(eras[i].firstYear, years[i]);
    }
    TplDateEdit edit;
    QCOMPARE(edit.gengoCombo()->itemText(0), QString("西暦"));
    QCOMPARE(edit.gengoCombo()->count(), eras.size() + 1);
    QCOMPARE(edit.gengoCombo()->itemText(4), QString("平成"));
}

void TstDateEdit::eraFormats_data()
{
    QTest::addColumn<QDateTime>("value");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QString>("expected");

    QTest::newRow("last day of 平成") << wall("2019-04-30 00:00") << "ggge年m月d日"
                                      << "平成31年4月30日";
    QTest::newRow("first day of 令和") << wall("2019-05-01 00:00") << "gge年"
                                       << "令和1年";
    QTest::newRow("first letter") << wall("2019-05-01 00:00") << "g ee"
                                  << "令 01";
    QTest::newRow("base date") << wall("1873-01-01 00:00") << "ggge/yyyy"
                               << "明治6/1873";
    QTest::newRow("昭和 to 平成") << wall("1989-01-07 00:00") << "ggge"
                                  << "昭和64";
    QTest::newRow("平成元年") << wall("1989-01-08 00:00") << "ggge"
                              << "平成1";
    QTest::newRow("time, m after h") << wall("2024-03-05 07:08") << "yy/mm/dd h:m hh:nn:ss"
                                     << "24/03/05 7:8 07:08:00";
    QTest::newRow("weekday") << wall("2024-03-05 00:00") << "d(aaa) aaaa"
                             << "5(火) 火曜日";
    QTest::newRow("quoted text") << wall("2024-03-05 00:00") << "'ggg e' \"m\"d"
                                 << "ggg e m5";
}

void TstDateEdit::eraFormats()
{
    QFETCH(QDateTime, value);
    QFETCH(QString, picture);
    QTEST(JapaneseEra::format(value, picture), "expected");
}

void TstDateEdit::emptyEntry()
{
    DateWindow w(TplDateEdit::desHourMinute);
    const auto value = w.read();
    QVERIFY(value);
    QCOMPARE(*value, wall("1872-12-31 00:00"));
    QVERIFY(w.edit->isEmpty());
    QVERIFY(w.script.shown().isEmpty());

    w.edit->setCanEmpty(false);
    QVERIFY(!w.read());
    QCOMPARE(w.script.shown().size(), 1);
    QCOMPARE(w.script.shown()[0].caption, QString("日付時刻入力"));
    QCOMPARE(w.script.shown()[0].text, QString("入力欄が全て空白です．　　"));
    QCOMPARE(w.script.shown()[0].icon, Dialogs::Icon::Information);
    QCOMPARE(w.script.shown()[0].buttons, QStringList{"OK"});
    QCOMPARE(w.edit->errorKinds(), TplDateEdit::TplDateEditErrors(TplDateEdit::derAllEmpty));
    QCOMPARE(w.focusName(), QString("hourEdit"));
}

void TstDateEdit::reading_data()
{
    QTest::addColumn<Style>("style");
    QTest::addColumn<bool>("ampm");
    QTest::addColumn<bool>("gengo");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("value"); // read value, or empty when refused
    QTest::addColumn<QString>("shown"); // texts after reading, or the message
    QTest::addColumn<QString>("focus"); // field holding the focus after a refusal
    QTest::addColumn<int>("kinds");

    const Style hm = TplDateEdit::desHourMinute, ymd = TplDateEdit::desYearMonthDay;
    const QString hourLimit = "時刻の入力可能な値は23時59分59秒までです．　　";
    const QString ampmLimit = "時刻の入力可能な値は11時59分59秒までです．　　";
    const QString partEmpty = "空白の入力欄があります．　　";
    const QString before = "1873年1月1日(明治6年1月1日)より前の日付は処理できません．　　";
    const QString noEra = "2088年(平成100年)以降は元号に変換できません．　　";
    const QString badDate = "日付に変換できない値です.　　　";

    QTest::newRow("minute missing") << hm << false << true << "h=9"
                                    << "" << partEmpty << "minuteEdit" << int(TplDateEdit::derMinuteEmpty);
    QTest::newRow("23:59") << hm << false << true << "h=23;n=59"
                           << "1899-12-30 23:59"
                           << "|||||23|59|"
                           << "" << 0;
    QTest::newRow("midnight typed") << hm << false << true << "h=0;n=0"
                                    << "1899-12-30 00:00"
                                    << "|||||0|0|"
                                    << "" << 0;
    QTest::newRow("24:00") << hm << false << true << "h=24;n=0"
                           << "" << hourLimit << "hourEdit" << int(TplDateEdit::derTimeError);
    QTest::newRow("10:60") << hm << false << true << "h=10;n=60"
                           << "" << hourLimit << "minuteEdit" << int(TplDateEdit::derTimeError);
    QTest::newRow("午後 11:59") << hm << true << true << "ap=午後;h=11;n=59"
                                << "1899-12-30 23:59"
                                << "||||午後|11|59|"
                                << "" << 0;
    QTest::newRow("午前 12:00") << hm << true << true << "ap=午前;h=12;n=0"
                                << "" << ampmLimit << "hourEdit" << int(TplDateEdit::derTimeError);
    QTest::newRow("午前 10:60") << hm << true << true << "ap=午前;h=10;n=60"
                                << "" << ampmLimit << "minuteEdit" << int(TplDateEdit::derTimeError);
    QTest::newRow("AM/PM missing") << hm << true << true << "h=10;n=5"
                                   << "" << partEmpty << "ampmCombo" << int(TplDateEdit::derAMPMEmpty);
    QTest::newRow("seconds 60") << TplDateEdit::desHourMinuteSecond << false << true << "h=1;n=2;s=60"
                                << "" << hourLimit << "minuteEdit" << int(TplDateEdit::derTimeError);
    QTest::newRow("平成31年4月30日") << ymd << false << true << "era=平成;y=31;m=4;d=30"
                                     << "2019-04-30 00:00"
                                     << "平成|31|4|30||||"
                                     << "" << 0;
    QTest::newRow("平成31年5月1日 is 令和") << ymd << false << true << "era=平成;y=31;m=5;d=1"
                                            << "2019-05-01 00:00"
                                            << "令和|1|5|1||||"
                                            << "" << 0;
    QTest::newRow("令和元年") << ymd << false << true << "era=令和;y=1;m=5;d=1"
                              << "2019-05-01 00:00"
                              << "令和|1|5|1||||"
                              << "" << 0;
    QTest::newRow("no era is Western") << ymd << false << true << "y=2024;m=5;d=6"
                                       << "2024-05-06 00:00"
                                       << "令和|6|5|6||||"
                                       << "" << 0;
    QTest::newRow("西暦 without gengo") << ymd << false << false << "era=西暦;y=2024;m=5;d=6"
                                        << "2024-05-06 00:00"
                                        << "西暦|2024|5|6||||"
                                        << "" << 0;
    QTest::newRow("明治6年1月1日") << ymd << false << true << "era=明治;y=6;m=1;d=1"
                                   << "1873-01-01 00:00"
                                   << "明治|6|1|1||||"
                                   << "" << 0;
    QTest::newRow("明治5年") << ymd << false << true << "era=明治;y=5;m=12;d=31"
                             << "" << before << "yearEdit" << int(TplDateEdit::derBeforeBaseDate);
    QTest::newRow("1872/12/31") << ymd << false << true << "era=西暦;y=1872;m=12;d=31"
                                << "" << before << "yearEdit" << int(TplDateEdit::derBeforeBaseDate);
    QTest::newRow("2088 with gengo") << ymd << false << true << "era=西暦;y=2088;m=1;d=1"
                                     << "" << noEra << "yearEdit" << int(TplDateEdit::derChangeGengo);
    QTest::newRow("2088 without gengo") << ymd << false << false << "era=西暦;y=2088;m=1;d=1"
                                        << "2088-01-01 00:00"
                                        << "西暦|2088|1|1||||"
                                        << "" << 0;
    QTest::newRow("era year beyond 9999") << ymd << false << true << "era=明治;y=9999;m=1;d=1"
                                          << "" << badDate << "yearEdit" << int(TplDateEdit::derDateError);
    QTest::newRow("era year beyond 9999 without gengo")
        << ymd << false << false << "era=明治;y=9999;m=1;d=1"
        << "" << badDate << "yearEdit" << int(TplDateEdit::derDateError);
    QTest::newRow("2023/2/29") << ymd << false << true << "era=西暦;y=2023;m=2;d=29"
                               << "" << badDate << "yearEdit" << int(TplDateEdit::derDateError);
    QTest::newRow("month missing") << ymd << false << true << "era=西暦;y=2024;d=1"
                                   << "" << partEmpty << "monthEdit" << int(TplDateEdit::derMonthEmpty);
    QTest::newRow("era and month missing")
        << ymd << false << true << "y=2024;d=1"
        << "" << partEmpty << "gengoCombo" << int(TplDateEdit::derYearEmpty | TplDateEdit::derMonthEmpty);
    QTest::newRow("Tokyo daylight-saving gap") << ymd << false << true << "era=昭和;y=24;m=4;d=3"
                                               << "1949-04-03 00:00"
                                               << "昭和|24|4|3||||"
                                               << "" << 0;
    QTest::newRow("year and month") << TplDateEdit::desYearMonth << false << true << "era=令和;y=6;m=5"
                                    << "2024-05-01 00:00"
                                    << "令和|6|5|||||"
                                    << "" << 0;
    QTest::newRow("date and time") << TplDateEdit::desYearMonthDayHMS << false << true
                                   << "era=西暦;y=2024;m=1;d=2;h=3;n=4;s=5"
                                   << "2024-01-02 03:04"
                                   << "令和|6|1|2||3|4|5"
                                   << "" << 0;
    QTest::newRow("date and time, hour missing")
        << TplDateEdit::desYearMonthDayHM << false << true << "era=西暦;y=2024;m=1;d=2;n=4"
        << "" << partEmpty << "hourEdit" << int(TplDateEdit::derHourEmpty);
}

void TstDateEdit::reading()
{
    QFETCH(Style, style);
    QFETCH(bool, ampm);
    QFETCH(bool, gengo);
    QFETCH(QString, input);
    QFETCH(QString, value);
    QFETCH(QString, shown);
    DateWindow w(style);
    w.edit->setEditAmpm(ampm);
    w.edit->setGengo(gengo);
    w.fill(input);
    w.before->setFocus();
    const auto read = w.read();
    if (value.isEmpty()) {
        QVERIFY(!read);
        QCOMPARE(w.script.texts(), QStringList{shown});
        QCOMPARE(w.script.shown()[0].caption, QString("日付時刻入力"));
        QTEST(w.focusName(), "focus");
        QTEST(int(w.edit->errorKinds()), "kinds");
        QVERIFY(!w.edit->isEmpty()); // the typed texts stay
    } else {
        QVERIFY(read);
        QCOMPARE(read->toString("yyyy-MM-dd HH:mm"), value);
        QCOMPARE(w.shown(), shown);
        QVERIFY(w.script.shown().isEmpty());
        QCOMPARE(int(w.edit->errorKinds()), 0);
    }
}

// The check alone, without a window: the fields as the entry lays them out go in, and the
// entry's value or its refusal (message, kinds, field) comes out.
void TstDateEdit::checkGivesTheEntrysAnswer()
{
    QFETCH(Style, style);
    QFETCH(bool, ampm);
    QFETCH(bool, gengo);
    QFETCH(QString, input);
    QFETCH(QString, value);
    QFETCH(QString, shown);
    QFETCH(QString, focus);
    QFETCH(int, kinds);
    DateWindow w(style);
    w.edit->setEditAmpm(ampm);
    w.edit->setGengo(gengo);
    w.fill(input);
    const auto part = [](QWidget *child, const QString &text) { return TDateEntryPart{text, !child->isHidden()}; };
    TplDateEdit &e = *w.edit;
    const TDateEntryFields fields{
        part(e.gengoCombo(), e.gengoCombo()->currentText()), part(e.yearEdit(), e.yearEdit()->text()),
        part(e.monthEdit(), e.monthEdit()->text()),          part(e.dayEdit(), e.dayEdit()->text()),
        part(e.ampmCombo(), e.ampmCombo()->currentText()),   part(e.hourEdit(), e.hourEdit()->text()),
        part(e.minuteEdit(), e.minuteEdit()->text()),        part(e.secondEdit(), e.secondEdit()->text())};
    TDateEntryRules rules;
    rules.eraYears = gengo;
    const TDateEntryCheck check = CheckDateEntry(fields, rules);
    QCOMPARE(check.ok, !value.isEmpty());
    QVERIFY(!check.empty);
    if (check.ok) {
        QCOMPARE(check.value.toString("yyyy-MM-dd HH:mm"), value);
        return;
    }
    QCOMPARE(check.message, shown);
    QCOMPARE(int(check.kinds), kinds);
    const QMap<QString, TDateEntryField> fieldNames{
        {"gengoCombo", TDateEntryField::Era},    {"yearEdit", TDateEntryField::Year},
        {"monthEdit", TDateEntryField::Month},   {"dayEdit", TDateEntryField::Day},
        {"ampmCombo", TDateEntryField::Ampm},    {"hourEdit", TDateEntryField::Hour},
        {"minuteEdit", TDateEntryField::Minute}, {"secondEdit", TDateEntryField::Second}};
    QCOMPARE(check.focus, fieldNames.value(focus));
    QVERIFY(w.script.shown().isEmpty()); // the check shows nothing itself
}

void TstDateEdit::twoDigitYearsTakeTheCurrentCentury_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("year");
    QTest::addColumn<QDate>("read"); // invalid when refused
    QTest::newRow("24 in 2026") << QDate(2026, 12, 14) << "24" << QDate(2024, 2, 29);
    QTest::newRow("24 on the last day of 2099") << QDate(2099, 12, 31) << "24" << QDate(2024, 2, 29);
    QTest::newRow("24 on the first day of 2100") << QDate(2100, 1, 1) << "24" << QDate(2124, 2, 29);
    QTest::newRow("00 in 2026 is 2000, a leap year") << QDate(2026, 12, 14) << "00" << QDate(2000, 2, 29);
    QTest::newRow("00 in 2100 is not a leap year") << QDate(2100, 1, 1) << "00" << QDate();
}

void TstDateEdit::twoDigitYearsTakeTheCurrentCentury()
{
    QFETCH(QDate, today);
    QFETCH(QString, year);
    QFETCH(QDate, read);
    const FixedClock clock(today);
    DateWindow w;
    w.edit->setGengo(false);
    w.edit->setYeardigit(TplDateEdit::yddigit2);
    QCOMPARE(w.edit->yearEdit()->maxLength(), 2);
    w.fill("era=西暦;y=" + year + ";m=2;d=29");
    if (!read.isValid()) {
        QVERIFY(!w.read());
        QCOMPARE(w.script.texts(), QStringList{"日付に変換できない値です.　　　"});
        return;
    }
    const int century = Clock::current().today().year() / 100 * 100;
    QCOMPARE(w.read()->date(), QDate(century + year.toInt(), 2, 29));
    QCOMPARE(w.read()->date(), read);
    QCOMPARE(w.shown(), "西暦|" + year + "|2|29||||");
    QCOMPARE(w.edit->year(), century + year.toInt());
    QCOMPARE(w.edit->yearStr(), QString::number(century + year.toInt()));
}

void TstDateEdit::writing_data()
{
    QTest::addColumn<Style>("style");
    QTest::addColumn<bool>("ampm");
    QTest::addColumn<QString>("previous"); // typed before the write
    QTest::addColumn<QDateTime>("written");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("stored"); // "" when the entry is empty afterwards

    const Style hm = TplDateEdit::desHourMinute, ymd = TplDateEdit::desYearMonthDay;
    QTest::newRow("date style drops the time") << ymd << false << "" << wall("2024-01-01 15:00") << "令和|6|1|1||||"
                                               << "2024-01-01 00:00";
    QTest::newRow("time style keeps the time") << hm << false << "" << wall("2024-01-01 15:00") << "|||||15|0|"
                                               << "1899-12-30 15:00";
    QTest::newRow("midnight shows 0時0分") << hm << false << "h=9;n=30" << wall("2024-01-01 00:00") << "|||||0|0|"
                                           << "1899-12-30 00:00";
    QTest::newRow("midnight of day 0") << hm << false << "h=9;n=30" << wall("1899-12-30 00:00") << "|||||0|0|"
                                       << "1899-12-30 00:00";
    QTest::newRow("afternoon with AM/PM") << hm << true << "" << wall("2024-01-01 12:30") << "||||午後|0|30|"
                                          << "1899-12-30 12:30";
    QTest::newRow("empty value empties") << ymd << false << "era=平成;y=2;m=3;d=4" << wall("1872-12-31 00:00")
                                         << "|||||||"
                                         << "";
    QTest::newRow("zero date empties") << ymd << false << "era=平成;y=2;m=3;d=4" << wall("1899-12-30 00:00")
                                       << "|||||||"
                                       << "";
    QTest::newRow("no value empties") << ymd << false << "era=平成;y=2;m=3;d=4" << QDateTime() << "|||||||"
                                      << "";
    QTest::newRow("empty value empties a time") << hm << false << "h=9;n=30" << wall("1872-12-31 00:00") << "|||||||"
                                                << "";
    QTest::newRow("Tokyo daylight-saving gap") << ymd << false << "" << wall("1949-04-03 00:00") << "昭和|24|4|3||||"
                                               << "1949-04-03 00:00";
    QTest::newRow("local time in the gap")
        << ymd << false << "" << QDateTime(QDate(1949, 4, 3), QTime(0, 0)) << "昭和|24|4|3||||"
        << "1949-04-03 00:00";
    QTest::newRow("date and time at midnight")
        << TplDateEdit::desYearMonthDayHM << false << "h=9;n=30" << wall("2024-05-06 00:00") << "令和|6|5|6||0|0|"
        << "2024-05-06 00:00";
}

void TstDateEdit::writing()
{
    QFETCH(Style, style);
    QFETCH(bool, ampm);
    QFETCH(QString, previous);
    QFETCH(QDateTime, written);
    QFETCH(QString, stored);
    DateWindow w(style);
    w.edit->setEditAmpm(ampm);
    w.fill(previous);
    w.edit->setDateTime(written);
    QTEST(w.shown(), "shown");
    QCOMPARE(w.edit->isEmpty(), stored.isEmpty());
    const auto read = w.read();
    QVERIFY(read);
    QCOMPARE(read->toString("yyyy-MM-dd HH:mm"), stored.isEmpty() ? QString("1872-12-31 00:00") : stored);
    QVERIFY(w.script.shown().isEmpty());
}

void TstDateEdit::writingTheStoredValueRefreshes()
{
    DateWindow w(TplDateEdit::desYearMonth);
    w.edit->setDateTime(wall("2024-05-01 00:00"));
    w.edit->monthEdit()->setText("9"); // typed over, not read yet
    w.edit->setDateTime(wall("2024-05-01 00:00"));
    QCOMPARE(w.edit->monthEdit()->text(), QString("5"));
}

void TstDateEdit::outOfRangeValueIsRefused()
{
    DateWindow w;
    w.edit->setDateTime(wall("2024-05-01 00:00"));
    w.edit->setDateTime(wall("2024-05-01 00:00").addYears(8000));
    QCOMPARE(w.script.texts(), QStringList{"正しくない日付時刻型の値がセットされました．　　"});
    QCOMPARE(w.edit->errorKinds(), TplDateEdit::TplDateEditErrors(TplDateEdit::derSetDateTimeError));
    QCOMPARE(w.focusName(), QString("gengoCombo"));
    QCOMPARE(w.read()->toString("yyyy-MM-dd HH:mm"), QString("2024-05-01 00:00")); // the entry keeps its value
}

void TstDateEdit::gengoSwitchRedisplays()
{
    DateWindow w;
    w.edit->setDateTime(wall("2024-05-06 00:00"));
    QCOMPARE(w.shown(), QString("令和|6|5|6||||"));
    w.edit->setGengo(false);
    QCOMPARE(w.shown(), QString("西暦|2024|5|6||||"));
    w.edit->setGengo(true);
    QCOMPARE(w.shown(), QString("令和|6|5|6||||"));
    QCOMPARE(w.edit->gengoStr(), QString("令和"));
    QCOMPARE(w.edit->gengoYear(), 6);

    w.edit->setEditGengo(false); // no era list: no era years either
    QVERIFY(!w.edit->gengo());
    QVERIFY(w.edit->gengoCombo()->isHidden());
    QCOMPARE(w.edit->yearEdit()->text(), QString("2024"));
}

void TstDateEdit::styleLayout_data()
{
    QTest::addColumn<Style>("style");
    QTest::addColumn<bool>("ampm");
    QTest::addColumn<QString>("visible"); // the eight children: 1 shown, 0 hidden

    QTest::newRow("year month day") << TplDateEdit::desYearMonthDay << false << "11110000";
    QTest::newRow("year month") << TplDateEdit::desYearMonth << false << "11100000";
    QTest::newRow("year") << TplDateEdit::desYear << false << "11000000";
    QTest::newRow("hour minute") << TplDateEdit::desHourMinute << false << "00000110";
    QTest::newRow("hour minute AM/PM") << TplDateEdit::desHourMinute << true << "00001110";
    QTest::newRow("hour") << TplDateEdit::desHour << false << "00000100";
    QTest::newRow("all") << TplDateEdit::desYearMonthDayHMS << true << "11111111";
    QTest::newRow("date hour minute") << TplDateEdit::desYearMonthDayHM << false << "11110110";
    QTest::newRow("date hour") << TplDateEdit::desYearMonthDayH << false << "11110100";
}

void TstDateEdit::styleLayout()
{
    QFETCH(Style, style);
    QFETCH(bool, ampm);
    QFETCH(QString, visible);
    DateWindow w(style);
    w.edit->setEditAmpm(ampm);
    const QList<QWidget *> children{w.edit->gengoCombo(), w.edit->yearEdit(),  w.edit->monthEdit(),
                                    w.edit->dayEdit(),    w.edit->ampmCombo(), w.edit->hourEdit(),
                                    w.edit->minuteEdit(), w.edit->secondEdit()};
    QString got;
    int right = 0;
    for (QWidget *child : children) {
        got += child->isVisible() ? u'1' : u'0';
        if (child->isVisible()) {
            QVERIFY2(child->x() >= right, qPrintable(child->objectName())); // left to right, no overlap
            right = child->geometry().right();
        }
    }
    QCOMPARE(got, visible);
    QCOMPARE(w.edit->size(), w.edit->childrenRect().united(QRect(0, 0, 1, 1)).size());

    // A negative space puts the time on a second row.
    if (style == TplDateEdit::desYearMonthDayHMS) {
        const int rowHeight = w.edit->height();
        w.edit->setSpaceWidth(-4);
        QCOMPARE(w.edit->hourEdit()->y(), rowHeight + 4);
        QCOMPARE(w.edit->height(), 2 * rowHeight + 4);
        QCOMPARE(w.edit->ampmCombo()->x(), 0);
    }
}

void TstDateEdit::styleChangeEmpties()
{
    DateWindow w;
    w.edit->setDateTime(wall("2024-05-06 00:00"));
    QVERIFY(!w.edit->isEmpty());
    w.edit->setEditStyle(TplDateEdit::desYearMonth);
    QVERIFY(w.edit->isEmpty());
    QCOMPARE(w.read()->toString("yyyy-MM-dd"), QString("1872-12-31"));
}

void TstDateEdit::disableAndEnableRestoreColours()
{
    DateWindow w;
    w.edit->setEnabled(false);
    QVERIFY(!w.edit->gengoCombo()->isEnabled());
    QVERIFY(!w.edit->ampmCombo()->isEnabled());
    QCOMPARE(w.edit->yearEdit()->palette().color(QPalette::Base), QColor(0x80, 0x80, 0x80));
    QCOMPARE(w.edit->yearEdit()->palette().color(QPalette::Text), QColor(Qt::white));
    w.edit->setEnabled(true);
    QVERIFY(w.edit->gengoCombo()->isEnabled());
    QVERIFY(w.edit->ampmCombo()->isEnabled());
    QVERIFY(w.edit->yearEdit()->isEnabled());
    QCOMPARE(w.edit->yearEdit()->palette().color(QPalette::Base), QColor(Qt::white));
    QCOMPARE(w.edit->gengoCombo()->palette().color(QPalette::Button), QColor(Qt::white));
    QCOMPARE(w.edit->yearEdit()->palette().color(QPalette::Text), w.edit->palette().color(QPalette::WindowText));
}

void TstDateEdit::focusColours()
{
    DateWindow w;
    QSignalSpy entered(w.edit, &TplDateEdit::entered);
    w.edit->setFocus();
    QCOMPARE(w.focusName(), QString("gengoCombo")); // the control passes the focus on
    QCOMPARE(w.edit->gengoCombo()->palette().color(QPalette::Button), QColor(0x00, 0xFF, 0xFF));
    QVERIFY(w.edit->focused());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(w.focusName(), QString("yearEdit"));
    QCOMPARE(w.edit->gengoCombo()->palette().color(QPalette::Button), QColor(Qt::white));
    QCOMPARE(w.edit->yearEdit()->palette().color(QPalette::Base), QColor(0x00, 0xFF, 0xFF));
    QCOMPARE(entered.count(), 1);
    w.after->setFocus();
    QVERIFY(!w.edit->focused());
    QCOMPARE(w.edit->yearEdit()->palette().color(QPalette::Base), QColor(Qt::white));
}

void TstDateEdit::enterMovesOn()
{
    DateWindow w(TplDateEdit::desHourMinute);
    w.edit->hourEdit()->setFocus();
    QTest::keyClick(w.edit->hourEdit(), Qt::Key_Return);
    QCOMPARE(w.focusName(), QString("minuteEdit"));
    QTest::keyClick(w.edit->minuteEdit(), Qt::Key_Return);
    QCOMPARE(w.focusName(), QString("after"));

    // Ctrl+Tab goes round inside the control.
    w.edit->minuteEdit()->setFocus();
    QTest::keyClick(w.edit->minuteEdit(), Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(w.focusName(), QString("hourEdit"));

    w.edit->setEnterNext(false);
    QTest::keyClick(w.edit->hourEdit(), Qt::Key_Return);
    QCOMPARE(w.focusName(), QString("hourEdit"));
}

void TstDateEdit::keysInTheFields()
{
    DateWindow w;
    w.edit->yearEdit()->setFocus();
    QTest::keyClicks(w.edit->yearEdit(), "2a0-2 4.5");
    QCOMPARE(w.edit->yearEdit()->text(), QString("2024")); // digits only, four at most
    QTest::keyClick(w.edit->yearEdit(), Qt::Key_Backspace);
    QCOMPARE(w.edit->yearEdit()->text(), QString("202"));

    // Composed text: digits get in, full-width ones in their ASCII form; the rest is dropped.
    QInputMethodEvent composed;
    composed.setCommitString(QStringLiteral("あ４"));
    QApplication::sendEvent(w.edit->yearEdit(), &composed);
    QCOMPARE(w.edit->yearEdit()->text(), QString("2024"));

    // A key taken by a handler never reaches the field.
    connect(w.edit, &TplDateEdit::keyPressed, w.edit, [](QWidget *, QKeyEvent *key) {
        if (key->text() == u"7")
            key->accept();
    });
    w.edit->monthEdit()->setFocus();
    QTest::keyClicks(w.edit->monthEdit(), "17");
    QCOMPARE(w.edit->monthEdit()->text(), QString("1"));

    // Letters do not pick list items either.
    w.edit->gengoCombo()->setFocus();
    QTest::keyClicks(w.edit->gengoCombo(), "h");
    QCOMPARE(w.edit->gengoCombo()->currentIndex(), -1);
}

void TstDateEdit::deleteClearsTheEraList()
{
    DateWindow w;
    w.edit->setDateTime(wall("2024-05-06 00:00"));
    w.edit->gengoCombo()->setFocus();
    QSignalSpy changed(w.edit, &TplDateEdit::changed);
    QTest::keyClick(w.edit->gengoCombo(), Qt::Key_Delete);
    QCOMPARE(w.edit->gengoCombo()->currentIndex(), -1);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed[0][0].value<QWidget *>(), static_cast<QWidget *>(w.edit->gengoCombo()));
    QTest::keyClick(w.edit->gengoCombo(), Qt::Key_Delete);
    QCOMPARE(changed.count(), 1); // nothing left to clear
    QVERIFY(!w.read()); // without an era the year 6 is Western
    QCOMPARE(w.script.texts(), QStringList{"1873年1月1日(明治6年1月1日)より前の日付は処理できません．　　"});
}

void TstDateEdit::downOpensTheListAndEnterMovesOn()
{
    DateWindow w;
    QComboBox *eras = w.edit->gengoCombo();
    eras->setFocus();
    QTest::keyClick(eras, Qt::Key_Down);
    QTRY_VERIFY(eras->view()->isVisible());
    QCOMPARE(eras->currentIndex(), -1); // opening chooses nothing
    eras->view()->setCurrentIndex(eras->model()->index(eras->findText("平成"), 0));
    QTest::keyClick(eras->view(), Qt::Key_Return);
    QTRY_VERIFY(!eras->view()->isVisible());
    QCOMPARE(eras->currentText(), QString("平成"));
    QTRY_COMPARE(w.focusName(), QString("yearEdit"));
}

void TstDateEdit::withoutTabStopTabPassesOver()
{
    DateWindow w;
    w.edit->setTabStop(false);
    w.before->setFocus();
    QTest::keyClick(w.before, Qt::Key_Tab);
    QCOMPARE(w.focusName(), QString("after"));

    // Once inside, Tab goes from field to field.
    w.edit->yearEdit()->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(w.edit->yearEdit(), Qt::Key_Tab);
    QCOMPARE(w.focusName(), QString("monthEdit"));
    w.after->setFocus();
    w.before->setFocus();
    QTest::keyClick(w.before, Qt::Key_Tab);
    QCOMPARE(w.focusName(), QString("after"));
}

void TstDateEdit::formTabOrderPlacesTheFields()
{
    DateWindow w(TplDateEdit::desHourMinute);
    // A form's tab order that differs from the order of creation: after, the entry, before.
    QWidget::setTabOrder(w.after, w.edit);
    QWidget::setTabOrder(w.edit, w.before);
    w.after->setFocus();
    QStringList order;
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order << w.focusName();
    }
    QCOMPARE(order, (QStringList{"hourEdit", "minuteEdit", "before", "after"}));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(w.focusName(), QString("minuteEdit"));
}

void TstDateEdit::exitCheckHoldsTheFocus()
{
    DateWindow w;
    w.edit->setExitCheck(true);
    QSignalSpy exited(w.edit, &TplDateEdit::exited);
    w.edit->yearEdit()->setFocus();
    w.fill("era=西暦;y=2024;m=13;d=1");
    w.after->setFocus();
    QCOMPARE(exited.count(), 1);
    QCOMPARE(w.script.texts(), QStringList{"日付に変換できない値です.　　　"});
    QCOMPARE(w.focusName(), QString("yearEdit"));
    QCOMPARE(w.edit->monthEdit()->text(), QString("13"));

    w.edit->monthEdit()->setText("12");
    w.after->setFocus();
    QCOMPARE(w.focusName(), QString("after"));
    QCOMPARE(w.shown(), QString("令和|6|12|1||||"));
    QCOMPARE(w.script.shown().size(), 1);
}

// A handler of the leaving that reads a bad value has it shown once: the exit check does
// not show it again, and the focus stays on the field.
void TstDateEdit::exitHandlerReadingABadValueShowsOneMessage()
{
    DateWindow w;
    w.edit->setExitCheck(true);
    int answered = 0;
    connect(w.edit, &TplDateEdit::exited, w.edit, [&] { answered += w.edit->dateTime() ? 1 : 0; });
    w.edit->yearEdit()->setFocus();
    w.fill("era=西暦;y=2024;m=2;d=30");
    w.after->setFocus();
    QCOMPARE(answered, 0);
    QCOMPARE(w.script.texts(), QStringList{"日付に変換できない値です.　　　"});
    QCOMPARE(w.focusName(), QString("yearEdit"));

    w.edit->dayEdit()->setText("29");
    w.after->setFocus();
    QCOMPARE(answered, 1);
    QCOMPARE(w.focusName(), QString("after"));
    QCOMPARE(w.script.shown().size(), 1);
}

void TstDateEdit::getAge_data()
{
    QTest::addColumn<QString>("date1");
    QTest::addColumn<QString>("date2");
    QTest::addColumn<int>("ageType");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("age");
    QTest::addColumn<int>("month");

    QTest::newRow("day before, type 0") << "1990-05-20 00:00"
                                        << "2024-05-19 00:00" << 0 << true << 33 << 11;
    QTest::newRow("day before, type 1") << "1990-05-20 00:00"
                                        << "2024-05-19 00:00" << 1 << true << 34 << 0;
    QTest::newRow("birthday") << "1990-05-20 00:00"
                              << "2024-05-20 00:00" << 0 << true << 34 << 0;
    QTest::newRow("last day of month, type 1") << "2000-03-31 00:00"
                                               << "2024-04-30 00:00" << 1 << true << 24 << 1;
    QTest::newRow("last day of month, type 0") << "2000-03-31 00:00"
                                               << "2024-04-30 00:00" << 0 << true << 24 << 0;
    QTest::newRow("31 December, type 1") << "2000-01-01 00:00"
                                         << "2023-12-31 00:00" << 1 << true << 24 << 0;
    QTest::newRow("last day with a time, type 1") << "2000-01-01 00:00"
                                                  << "2023-12-31 10:00" << 1 << true << 23 << 11;
    QTest::newRow("before birth") << "2024-05-20 00:00"
                                  << "2024-05-19 00:00" << 0 << false << 0 << 0;
}

void TstDateEdit::getAge()
{
    QFETCH(QString, date1);
    QFETCH(QString, date2);
    QFETCH(int, ageType);
    int age = -1, month = -1;
    QTEST(TplDateEdit::getAge(wall(date1), wall(date2), ageType, age, month), "ok");
    QTEST(age, "age");
    QTEST(month, "month");
}

QTEST_MAIN(TstDateEdit)
#include "tst_dateedit.moc"
