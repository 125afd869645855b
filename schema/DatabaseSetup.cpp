#include "schema/DatabaseSetup.h"

#include "data/SchemaAside.h"
#include "platform/core/CsvLine.h"
#include "platform/core/DbConnection.h"
#include "platform/core/DbError.h"
#include "platform/core/DbQuery.h"
#include "platform/core/SqlParams.h"
#include "platform/core/TextTrim.h"

#include <QSet>
#include <stdexcept>
#include <tuple>

namespace {

// A master field as an integer parameter; an empty field is NULL.
void bindInteger(DbQuery &q, const QString &name, const QString &field)
{
    if (field.isEmpty()) {
        q.setNull(name, DbQuery::Type::Integer);
        return;
    }
    bool ok = false;
    const int value = field.toInt(&ok);
    if (!ok)
        throw std::runtime_error(QStringLiteral("'%1' は整数ではありません。").arg(field).toStdString());
    q.setInteger(name, value);
}

// A master field as a text parameter; an empty field is NULL.
void bindText(DbQuery &q, const QString &name, const QString &field)
{
    if (field.isEmpty())
        q.setNull(name, DbQuery::Type::Text);
    else
        q.setText(name, field);
}

// The fields of one master line, blanks at both ends removed; the appended ",999" keeps an
// empty last field.
QStringList masterFields(const QString &line)
{
    QStringList fields;
    SplitCsvLine(line + QStringLiteral(",999"), fields);
    for (QString &f : fields)
        f = trimBlanks(f);
    return fields;
}

QString field(const QStringList &fields, int index)
{
    return index < fields.size() ? fields.at(index) : QString();
}

} // namespace

DatabaseSetup::DatabaseSetup(DbConnection &connection, QString initialPassword, QString formerWardRole)
    : SetupWork(connection), m_rights(*this, std::move(initialPassword), std::move(formerWardRole))
{ }

QStringList DatabaseSetup::masterLines(const QString &resource)
{
    QStringList lines;
    for (const QString &line : resourceText(resource).split(u'\n'))
        if (!trimBlanks(line).isEmpty())
            lines << line;
    return lines;
}

QString DatabaseSetup::inSchema(QString sql) const
{
    if (m_schema == QLatin1String("OVO2"))
        return sql;
    const QString quoted = QString(m_schema).replace(u'"', QStringLiteral("\"\""));
    sql.replace(QStringLiteral("\"OVO2\"."), u'"' + quoted + QStringLiteral("\"."));
    return sql.replace(QStringLiteral("'OVO2'"),
                       u'\'' + QString(m_schema).replace(u'\'', QStringLiteral("''")) + u'\'');
}

// Warning of a step that failed: a database failure on a new line, any other on the same.
// What the log adds is kept for the window.
QString DatabaseSetup::failureText(const QString &what, const std::exception &e)
{
    m_failureDetail.clear();
    if (const auto *db = dynamic_cast<const DbError *>(&e)) {
        m_failureDetail = QStringLiteral("in ") + db->where();
        return what + QStringLiteral("\r\nエラー内容: ") + db->text();
    }
    return what + QStringLiteral("エラー内容: ") + QString::fromUtf8(e.what());
}

std::optional<QString> DatabaseSetup::run()
{
    m_failureDetail.clear();
    struct Step {
        QString failure; // the warning's first line when the step fails
        std::function<void()> work;
        bool asOwner; // taken on the owner role, or as the tool's own login
    };
    const QString checking = QStringLiteral("データベースの確認に失敗しました。");
    const QString roles = QStringLiteral("データベースユーザーの設定に失敗しました。");
    const Step steps[] = {
        // Names in the tool's statements resolve to the server's own objects only, never to a
        // schema that somebody named after the tool's user.
        {checking, [this] { exec(QStringLiteral("SET search_path = pg_catalog, pg_temp")); }, false},
        {roles, [this] { m_rights.checkDatabaseName(); }, false},
        {checking,
         [this] {
             removeRestoreLeftovers();
             m_rights.refuseStrangers();
             refuseDuplicateVersions();
         },
         false},
        {roles, [this] { m_rights.prepareRoles(); }, false},
        {QStringLiteral("スキーマ作成に失敗しました。"),
         [this] {
             createSchema();
             m_rights.takeOwnership();
         },
         false},
        {QStringLiteral("テーブル作成に失敗しました。"), [this] { createMissingTables(); }, true},
        {QStringLiteral("索引作成に失敗しました。"), [this] { createMissingIndexes(); }, true},
        {roles,
         [this] {
             m_rights.createRoutines();
             m_rights.grantRights();
         },
         true},
        {QStringLiteral("テーブル修正対応に失敗しました。"), [this] { migrateRestraintExclusion(); }, true},
        {QStringLiteral("初期利用者更新に失敗しました。"), [this] { createInitialAdministrator(); }, true},
        {roles,
         [this] {
             m_rights.createUserRoutines();
             m_rights.createUserRoles();
         },
         false},
        {QStringLiteral("算定除外レセ電コード更新に失敗しました。"), [this] { loadExclusionFeeCodes(); }, true},
        {QStringLiteral("身体拘束項目マスタ更新に失敗しました。"), [this] { loadRestraintItems(); }, true},
    };
    for (const Step &step : steps) {
        try {
            if (step.asOwner)
                asOwner(step.work);
            else
                step.work();
        } catch (const SetupRefused &e) {
            return e.text();
        } catch (const std::exception &e) {
            return failureText(step.failure, e);
        }
    }
    progress(QStringLiteral("正常終了"));
    return std::nullopt;
}

void DatabaseSetup::buildStructure()
{
    m_rights.prepareRoles();
    createSchema();
    m_rights.takeOwnership();
    asOwner([this] {
        createMissingTables();
        createMissingIndexes();
        m_rights.createRoutines();
        m_rights.grantRights();
    });
    m_rights.createUserRoutines();
    m_rights.createUserRoles();
}

void DatabaseSetup::grantToUsers()
{
    m_rights.prepareRoles();
    m_rights.takeOwnership();
    asOwner([this] {
        m_rights.createRoutines();
        m_rights.grantRights();
    });
    m_rights.createUserRoutines();
    m_rights.createUserRoles();
}

void DatabaseSetup::removeRestoreLeftovers()
{
    LogRestoreLeftovers(RemoveRestoreLeftovers(connection()));
}

void DatabaseSetup::createSchema()
{
    progress(QStringLiteral("スキーマ存在チェック中"));
    if (schemaExists())
        return;
    progress(QStringLiteral("スキーマ作成中"));
    DbQuery q(connection());
    q.add(QStringLiteral("CREATE SCHEMA \"OVO2\" AUTHORIZATION %1").arg(QuotedIdentifier(DatabaseRights::ownerRole())));
    q.execSQL();
}

bool DatabaseSetup::schemaExists()
{
    DbQuery q(connection());
    q.add(QStringLiteral("SELECT * FROM information_schema.schemata WHERE schema_name = 'OVO2'"));
    q.open();
    return !q.isEmpty();
}

// Tables created so far stay when a later one fails.
void DatabaseSetup::createMissingTables()
{
    DbQuery q(connection());
    for (const QString &table : tableNames()) {
        progress(table + QStringLiteral("存在チェック中"));
        if (!tableMissing(table))
            continue;
        progress(table + QStringLiteral("テーブル作成中"));
        q.clear();
        q.add(resourceText(QStringLiteral("rc") + table + QStringLiteral("_CR")));
        q.execSQL();
    }
}

// The reports look cases up by patient and records and fee days by their dates; without
// these indexes each such look-up reads the whole table. Columns stay as they are. A patient
// and a user have one current version at most, whoever writes (refuseDuplicateVersions). Each
// index has the name that the server gives a copy of it (the restore's tables are copies).
void DatabaseSetup::createMissingIndexes()
{
    progress(QStringLiteral("索引作成中"));
    static const char *const statements[] = {
        R"(CREATE INDEX IF NOT EXISTS "D_RESTRAINT_ID_idx" ON "OVO2"."D_RESTRAINT" ("ID"))",
        R"(CREATE INDEX IF NOT EXISTS "D_RESTRAINTREC_DTM_idx" ON "OVO2"."D_RESTRAINTREC" ("DTM"))",
        R"(CREATE INDEX IF NOT EXISTS "D_SURVEY_DTM_idx" ON "OVO2"."D_SURVEY" ("DTM"))",
        R"(CREATE INDEX IF NOT EXISTS "D_SANTEI_DTE_idx" ON "OVO2"."D_SANTEI" ("DTE"))",
        R"(CREATE UNIQUE INDEX IF NOT EXISTS "M_KANJA_ID_idx" ON "OVO2"."M_KANJA" ("ID"))"
        R"( WHERE "ACTKBN" = 1 AND "DELKBN" = 0)",
        R"(CREATE UNIQUE INDEX IF NOT EXISTS "M_SUSER_USERID_idx" ON "OVO2"."M_SUSER" ("USERID"))"
        R"( WHERE "ACTKBN" = 1 AND "DELKBN" = 0)",
    };
    DbQuery q(connection());
    for (const char *statement : statements) {
        q.clear();
        q.add(inSchema(QString::fromUtf8(statement)));
        q.execSQL();
    }
}

// Patients and users with more than one current version, which the index of current versions
// cannot take: which row is right is for a person to decide, so the tool deletes none and stops.
void DatabaseSetup::refuseDuplicateVersions()
{
    QStringList found;
    for (const auto &[table, key, label] :
         {std::tuple{"M_KANJA", "ID", "患者ID"}, std::tuple{"M_SUSER", "USERID", "ユーザーID"}}) {
        if (tableMissing(QString::fromUtf8(table)))
            continue;
        DbQuery q(connection());
        q.add(QStringLiteral(R"(SELECT CAST("%1" AS text) AS "K", count(*) AS "N" FROM "OVO2"."%2")")
                  .arg(QString::fromUtf8(key), QString::fromUtf8(table)));
        q.add(QStringLiteral(R"( WHERE "ACTKBN" = 1 AND "DELKBN" = 0 GROUP BY "%1" HAVING count(*) > 1 ORDER BY "%1")")
                  .arg(QString::fromUtf8(key)));
        q.open();
        for (q.first(); !q.eof(); q.next())
            found << QStringLiteral("%1 %2（現在の版が%3行）")
                         .arg(QString::fromUtf8(label), q.field(QStringLiteral("K")).asString())
                         .arg(q.field(QStringLiteral("N")).asInteger());
    }
    if (!found.isEmpty())
        throw SetupRefused(QStringLiteral("次の患者・ユーザーには現在の版（有効で削除されていない行）が複数あります。"
                                          "何も変更せずに中止しました。\r\n"
                                          "残す行を確かめて、ほかの行を無効にしてから、もう一度実行してください。\r\n")
                           + found.join(QStringLiteral("\r\n")));
}

void DatabaseSetup::migrateRestraintExclusion()
{
    progress(QStringLiteral("テーブル変更箇所対応中…"));
    inTransaction([this] {
        widenPasswordColumn();
        if (hasOldExclusionColumns()) {
            moveOldExclusionDays();
            dropOldExclusionColumns();
        }
    });
}

// Older databases have the password column 24 characters wide; the table's definition has 255.
// It holds nothing any more: a user's password is their role's.
void DatabaseSetup::widenPasswordColumn()
{
    DbQuery q(connection());
    q.add(QStringLiteral("SELECT character_maximum_length AS LEN FROM information_schema.columns"));
    q.add(inSchema(QStringLiteral(" WHERE table_schema = 'OVO2'")));
    q.add(QStringLiteral("   AND table_name   = 'M_SUSER'"));
    q.add(QStringLiteral("   AND column_name  = 'PASSW'"));
    q.open();
    if (q.isEmpty() || q.field(QStringLiteral("LEN")).isNull() || q.field(QStringLiteral("LEN")).asInteger() >= 255)
        return;
    q.clear();
    q.add(inSchema(
        QStringLiteral("ALTER TABLE \"OVO2\".\"M_SUSER\" ALTER COLUMN \"PASSW\" TYPE character varying(255)")));
    q.execSQL();
}

// Older review records carried the exclusion mark of their day (JOGAI, NODAY, JRIYU1); it
// moves to the exclusion-day table and the columns go. Of several marked records of one
// case and day the first by RNO wins, so such a pair cannot block every later run.
bool DatabaseSetup::hasOldExclusionColumns()
{
    DbQuery q(connection());
    q.add(QStringLiteral("SELECT * FROM information_schema.columns"));
    q.add(inSchema(QStringLiteral(" WHERE table_schema = 'OVO2'")));
    q.add(QStringLiteral("   AND table_name   = 'D_RESTRAINTREC'"));
    q.add(QStringLiteral("   AND column_name  = 'JOGAI'"));
    q.open();
    return !q.isEmpty();
}

void DatabaseSetup::moveOldExclusionDays()
{
    struct TrecJOGAI {
        int KNO = 0;
        QDateTime DTE;
        int JRIYU = 0;
        QString INSID;
        QDateTime INSDTM;
    };
    QVector<TrecJOGAI> rows;
    QSet<QString> days;
    DbQuery q(connection());
    q.add(inSchema(QStringLiteral("SELECT * FROM \"OVO2\".\"D_RESTRAINTREC\"")));
    q.add(QStringLiteral(" WHERE \"JOGAI\" = 1 AND \"DELKBN\" = 0"));
    q.add(QStringLiteral(" ORDER BY \"KNO\", \"RNO\""));
    q.open();
    for (q.first(); !q.eof(); q.next()) {
        TrecJOGAI r;
        r.KNO = q.field(QStringLiteral("KNO")).asInteger();
        r.DTE = q.field(QStringLiteral("DTM")).asDateTime();
        r.JRIYU = q.field(QStringLiteral("NODAY")).asInteger() == 1 ? 1 : 2;
        r.INSID = q.field(QStringLiteral("INSID")).asString().left(24);
        r.INSDTM = q.field(QStringLiteral("INSDTM")).asDateTime();
        const QString day = QString::number(r.KNO) + u'/' + r.DTE.toString(QStringLiteral("yyyyMMdd"));
        if (days.contains(day))
            continue;
        days.insert(day);
        rows << r;
    }

    for (const TrecJOGAI &r : rows) {
        q.clear();
        q.add(inSchema(QStringLiteral("INSERT INTO \"OVO2\".\"D_RESTRAINTJOGAI\"")));
        q.add(QStringLiteral("(\"KNO\",\"DTE\",\"JRIYU\",\"INSID\",\"INSDTM\") VALUES"));
        q.add(QStringLiteral(
            "(:KNO,TO_TIMESTAMP(:DTE,'YYYYMMDD'),:JRIYU,:INSID,TO_TIMESTAMP(:INSDTM,'YYYYMMDDHH24MISS'))"));
        q.setInteger(QStringLiteral("KNO"), r.KNO);
        q.setText(QStringLiteral("DTE"), r.DTE.toString(QStringLiteral("yyyyMMdd")));
        q.setInteger(QStringLiteral("JRIYU"), r.JRIYU);
        q.setText(QStringLiteral("INSID"), r.INSID);
        q.setText(QStringLiteral("INSDTM"), r.INSDTM.toString(QStringLiteral("yyyyMMddHHmmss")));
        q.execSQL();
    }
}

void DatabaseSetup::dropOldExclusionColumns()
{
    DbQuery q(connection());
    for (const QString &column : {QStringLiteral("JOGAI"), QStringLiteral("NODAY"), QStringLiteral("JRIYU1")}) {
        q.clear();
        q.add(inSchema(QStringLiteral("ALTER TABLE \"OVO2\".\"D_RESTRAINTREC\" DROP COLUMN \"%1\"").arg(column)));
        q.execSQL();
    }
}

// A current administrator (deleted or not) means nothing to do; otherwise every row of a
// user "admin" gives way to one new "admin"; its role gets the initial password
// (createUserRoles).
void DatabaseSetup::createInitialAdministrator()
{
    progress(QStringLiteral("利用者マスタ更新中"));
    inTransaction([this] {
        // Passwords live in the users' roles: what older versions kept here goes.
        DbQuery q(connection());
        q.add(QStringLiteral("UPDATE \"OVO2\".\"M_SUSER\" SET \"PASSW\" = '' WHERE \"PASSW\" <> ''"));
        q.execSQL();

        q.clear();
        q.add(QStringLiteral("SELECT * FROM \"OVO2\".\"M_SUSER\" WHERE \"ACTKBN\" = 1 AND \"RANK\" = 2"));
        q.open();
        if (!q.isEmpty())
            return;

        q.clear();
        q.add(QStringLiteral("SELECT * FROM \"OVO2\".\"M_SUSER\" WHERE \"USERID\" = 'admin'"));
        q.open();
        if (!q.isEmpty()) {
            q.clear();
            q.add(QStringLiteral("DELETE FROM \"OVO2\".\"M_SUSER\" WHERE \"USERID\" = 'admin'"));
            q.execSQL();
        }

        q.clear();
        q.add(QStringLiteral(
            "INSERT INTO \"OVO2\".\"M_SUSER\" (\"USERID\",\"RNO\",\"ACTKBN\",\"PASSW\",\"USERKANA\",\"USERNM\",\"RANK\""));
        q.add(QStringLiteral(" ,\"DELKBN\",\"INSDTM\",\"INSUSERID\",\"UPDDTM\",\"UPDUSERID\")"));
        q.add(QStringLiteral(" VALUES  (:USERID, 1, 1, '', :USERKANA, :USERNM, :RANK"));
        q.add(QStringLiteral(" , 0, NOW(), 'admin', NULL, NULL)"));
        q.setText(QStringLiteral("USERID"), QStringLiteral("admin"));
        q.setText(QStringLiteral("USERKANA"), QStringLiteral("しょきかんりしゃ"));
        q.setText(QStringLiteral("USERNM"), QStringLiteral("初期管理者"));
        q.setInteger(QStringLiteral("RANK"), 2);
        q.execSQL();
    });
}

// The fee-code master is replaced by the carried rows.
void DatabaseSetup::loadExclusionFeeCodes()
{
    progress(QStringLiteral("算定除外レセ電コードマスタ更新中"));
    const QStringList lines = masterLines(QStringLiteral("rcM_JSANTEIRD_CSV"));
    inTransaction([&] {
        DbQuery q(connection());
        q.add(QStringLiteral("DELETE FROM \"OVO2\".\"M_JSANTEIRD\""));
        q.execSQL();
        for (const QString &line : lines) {
            const QStringList f = masterFields(line);
            q.clear();
            q.add(QStringLiteral("INSERT INTO \"OVO2\".\"M_JSANTEIRD\""));
            q.add(QStringLiteral("(\"RDCD\", \"RDNM\", \"KBNCD\", \"KBNNO\", \"KBNEDA\") VALUES"));
            q.add(QStringLiteral("(:RDCD, :RDNM, :KBNCD, :KBNNO, :KBNEDA)"));
            bindInteger(q, QStringLiteral("RDCD"), field(f, 0));
            bindText(q, QStringLiteral("RDNM"), field(f, 1));
            bindText(q, QStringLiteral("KBNCD"), field(f, 2));
            bindInteger(q, QStringLiteral("KBNNO"), field(f, 3));
            bindInteger(q, QStringLiteral("KBNEDA"), field(f, 4));
            q.execSQL();
        }
    });
}

// Missing items are added; items already there keep whatever the hospital made of them.
void DatabaseSetup::loadRestraintItems()
{
    progress(QStringLiteral("身体拘束項目マスタ更新中"));
    const QStringList lines = masterLines(QStringLiteral("rcM_ITEM_CSV"));
    inTransaction([&] {
        DbQuery lookup(connection());
        DbQuery q(connection());
        for (const QString &line : lines) {
            const QStringList f = masterFields(line);
            lookup.clear();
            lookup.add(QStringLiteral("SELECT * FROM \"OVO2\".\"M_ITEM\""));
            lookup.add(QStringLiteral(" WHERE \"ITEMNO\" = :ITEMNO"));
            lookup.add(QStringLiteral("   AND \"ITEMRNO\" = :ITEMRNO"));
            bindInteger(lookup, QStringLiteral("ITEMNO"), field(f, 0));
            bindInteger(lookup, QStringLiteral("ITEMRNO"), field(f, 1));
            lookup.open();
            if (!lookup.isEmpty())
                continue;
            q.clear();
            q.add(QStringLiteral("INSERT INTO \"OVO2\".\"M_ITEM\""));
            q.add(QStringLiteral("(\"ITEMNO\", \"ITEMRNO\", \"ITEMNM\", \"DSPKBN\") VALUES"));
            q.add(QStringLiteral("(:ITEMNO, :ITEMRNO, :ITEMNM, :DSPKBN)"));
            bindInteger(q, QStringLiteral("ITEMNO"), field(f, 0));
            bindInteger(q, QStringLiteral("ITEMRNO"), field(f, 1));
            bindText(q, QStringLiteral("ITEMNM"), field(f, 2));
            bindInteger(q, QStringLiteral("DSPKBN"), field(f, 3));
            q.execSQL();
        }
    });
}
