#include "session/CommonU.h"

#include "platform/core/AppPaths.h"
#include "platform/core/DbConnection.h"
#include "platform/core/IniFile.h"
#include "platform/core/TextTrim.h"
#include "session/Session.h"

const QString AppTitle = QStringLiteral("身体拘束管理支援「Kovo」");

namespace {

const QString kDbSection = QStringLiteral("OVODB");
const QString kSourceKey = QStringLiteral("SOURCE");
const QString kPassKey = QStringLiteral("PASS");
const QString kOfferUserKey = QStringLiteral("OFFERUSER");

// Value of an ASCII digit in base 10 or 16; -1 for anything else.
int digitValue(QChar c, int base)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (base == 16 && u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (base == 16 && u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

} // namespace

QString GetAppDataPath()
{
    return appDataFolder();
}

QString SettingsFilePath()
{
    return session().SettingsDir + QStringLiteral("ovo2.ini");
}

bool ReadIniInteger(const QString &Section, const QString &Ident, int &Value)
{
    IniFile ini(SettingsFilePath());
    if (!ini.exists())
        return false;
    Value = ini.readString(Section, Ident, QString()).trimmed().toInt();
    return true;
}

bool ReadIniString(const QString &Section, const QString &Ident, QString &Value)
{
    IniFile ini(SettingsFilePath());
    if (!ini.exists())
        return false;
    Value = ini.readString(Section, Ident, QString());
    return true;
}

bool WriteIniInteger(const QString &Section, const QString &Ident, int Value)
{
    return IniFile(SettingsFilePath()).writeInteger(Section, Ident, Value);
}

bool WriteIniString(const QString &Section, const QString &Ident, const QString &Value)
{
    return IniFile(SettingsFilePath()).writeString(Section, Ident, Value);
}

// Each user logs in with their own password: a database password that an older version kept
// in the file goes. The keyring is not asked at all, so a ward PC never meets its prompts.
void LoadDBSettings()
{
    QString oldPassword;
    if (ReadIniString(kDbSection, kPassKey, oldPassword) && !oldPassword.isEmpty())
        WriteIniString(kDbSection, kPassKey, QString());
    ReadIniString(kDbSection, kSourceKey, session().DBSource);
}

void SaveDBSettings()
{
    WriteIniString(kDbSection, kSourceKey, session().DBSource);
}

void ClearDBSettings()
{
    WriteIniString(kDbSection, kSourceKey, QString());
}

QString DatabaseName()
{
    return session().DBName.isEmpty() ? DbConnection::dataSourceSetting(session().DBSource, "Database")
                                      : session().DBName;
}

bool OffersLastUser()
{
    QString stored;
    return !ReadIniString(kDbSection, kOfferUserKey, stored) || stored != QLatin1String("0");
}

void KeepOffersLastUser(bool offers)
{
    WriteIniString(kDbSection, kOfferUserKey, offers ? QStringLiteral("1") : QStringLiteral("0"));
}

const QString RankUpdaterRefusal = QStringLiteral("この処理は「更新ユーザー」以上の権限が必要です。");
const QString RankAdminRefusal = QStringLiteral("この処理は「管理者」の権限が必要です。");
const QString RankAdminMenuRefusal = QStringLiteral("この処理は「管理者」以上の権限が必要です。");

bool TextToInteger(const QString &S, int &Value)
{
    qsizetype i = 0;
    const qsizetype n = S.size();
    while (i < n && S[i] == u' ')
        ++i;
    bool negative = false;
    if (i < n && (S[i] == u'+' || S[i] == u'-')) {
        negative = S[i] == u'-';
        ++i;
    }
    int base = 10;
    if (i < n && (S[i] == u'$' || S[i] == u'x' || S[i] == u'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < n && S[i] == u'0' && (S[i + 1] == u'x' || S[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    if (i == n)
        return false;
    // Decimal text must stay within the signed range; hexadecimal text names a 32-bit
    // pattern, so "$FFFFFFFF" is -1 as the standard conversion has it.
    const qint64 limit = base == 16 ? 0xFFFFFFFFLL : (negative ? 0x80000000LL : 0x7FFFFFFFLL);
    qint64 value = 0;
    for (; i < n; ++i) {
        const int digit = digitValue(S[i], base);
        if (digit < 0)
            return false;
        value = value * base + digit;
        if (value > limit)
            return false;
    }
    Value = static_cast<int>(static_cast<quint32>(negative ? -value : value));
    return true;
}

bool IsIntegerText(const QString &S)
{
    int value = 0;
    return TextToInteger(S, value);
}

int CalcAge(const QDateTime &Birth, const QDateTime &Today)
{
    const QDate b = Birth.date(), t = Today.date();
    if (t < b || (t == b && Today.time() < Birth.time()))
        return -1;
    int age = t.year() - b.year();
    if (t.month() < b.month() || (t.month() == b.month() && t.day() < b.day()))
        --age;
    return age;
}

QString SlashDate(const QDate &day)
{
    return day.toString(QStringLiteral("yyyy/MM/dd"));
}

QString ToCsvText(const QString &S)
{
    const QString text = trimBlanks(S);
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            // A pair of CR and LF in either order is one line break.
            const QChar partner = c == u'\r' ? u'\n' : u'\r';
            if (i + 1 < text.size() && text[i + 1] == partner)
                ++i;
            result += u' ';
        } else if (c == u',') {
            result += u' ';
        } else {
            result += c;
        }
    }
    return result;
}

const QDate OpenCaseEndDay(2100, 12, 31);

QString JogaiReasonText(int JRIYU)
{
    switch (JRIYU) {
    case 1:
        return QStringLiteral("当日拘束なし");
    case 2:
        return QStringLiteral("アイウ該当");
    default:
        return QString();
    }
}
