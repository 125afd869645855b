#pragma once

#include <QDateTime>
#include <QString>

// The shared routines of the application: the settings file, the data source and the
// rights of the logged-in user, all of the program's session (Session.h).

// The application title, caption of the main window and of most messages.
extern const QString AppTitle;

QString GetAppDataPath();
QString SettingsFilePath();

// The readers report false and leave Value alone when the settings file does not exist;
// a missing key reads as 0 or "".
bool ReadIniInteger(const QString &Section, const QString &Ident, int &Value);
bool ReadIniString(const QString &Section, const QString &Ident, QString &Value);
bool WriteIniInteger(const QString &Section, const QString &Ident, int Value);
bool WriteIniString(const QString &Section, const QString &Ident, const QString &Value);

// The data source; no database password is stored (each user logs in with their own).
void LoadDBSettings();
void SaveDBSettings();
// Empties the stored source, so that the next start asks for it again.
void ClearDBSettings();
// Whether the login window offers the last user's ID, as the last login read it from the
// system settings (code 40): nothing is read from the database before a user logs in.
bool OffersLastUser();
// The database the users log in to: the session's own choice (a test's), else the data
// source's; it names their database logins (UserRoles).
QString DatabaseName();
void KeepOffersLastUser(bool offers);

// The warnings of the rights checks (CheckRank, RankCheck.h of the windows).
extern const QString RankUpdaterRefusal; // "この処理は「更新ユーザー」以上の権限が必要です。"
extern const QString RankAdminRefusal; // "この処理は「管理者」の権限が必要です。"
extern const QString RankAdminMenuRefusal; // "この処理は「管理者」以上の権限が必要です。"

// True when the whole of S is a signed 32-bit integer: leading blanks, an optional sign,
// then decimal digits, or hexadecimal digits after "$", "x" or "0x".
bool IsIntegerText(const QString &S);
// The value of such a text; false (Value untouched) for any other text.
bool TextToInteger(const QString &S, int &Value);

// Age in whole years on Today; -1 when Today is earlier than Birth. The fields are compared
// as wall-clock values, whatever time spec the two carry.
int CalcAge(const QDateTime &Birth, const QDateTime &Today);

// S made fit for one CSV field: trimmed of blanks and control characters at both ends,
// every line break (CR LF, LF CR, lone CR or LF) and every comma turned into one blank.
QString ToCsvText(const QString &S);

// A day as lists and reports print it: "yyyy/MM/dd".
QString SlashDate(const QDate &day);

// The last day of a case that has neither ended nor a planned end.
extern const QDate OpenCaseEndDay;
// The text of an exclusion day's reason JRIYU: 1 "当日拘束なし", 2 "アイウ該当", else "".
QString JogaiReasonText(int JRIYU);
