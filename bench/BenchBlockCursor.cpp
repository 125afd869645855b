/*
 * Reads results through raw ODBC with column-wise binding. The constructor allocates a statement
 * on the Qt connection's handle and hands the driver the addresses of the row counter and the
 * status array. read executes a statement and fetches up to 256 rows per SQLFetch, and the first
 * read binds every column once. Every ODBC failure goes through fail, which frees the statement,
 * so each later read throws at once. Because the driver keeps these member addresses, the object
 * cannot be copied.
 */
#include "bench/BenchBlockCursor.h"

#include "platform/core/DbError.h"
#include "platform/core/OdbcHandle.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cstring>
#include <type_traits>

// The header declares the driver-written members with plain types; these asserts make sure the
// driver writes through pointers of exactly those types.
static_assert(std::is_same_v<SQLULEN, unsigned long>, "the rows fetched are counted in an SQLULEN");
static_assert(std::is_same_v<SQLUSMALLINT, unsigned short>, "the rows' states are SQLUSMALLINTs");

namespace {

// Rows a call of the driver fills.
constexpr SQLULEN kRowsPerBlock = 256;
// UTF-16 code units of a text's room, terminator excluded: the list's longest column is a
// character varying(255) in the basic plane.
constexpr SQLULEN kTextUnits = 255;

} // namespace

// One column bound column-wise: its values in one array, their lengths (or SQL_NULL_DATA)
// in another.
struct BenchBlockCursor::Column {
    SQLSMALLINT cType = SQL_C_WCHAR;
    SQLLEN width = 0; // bytes per row
    // values holds kRowsPerBlock rows of width bytes each, and lengths holds one entry per row;
    // both are sized before SQLBindCol takes their addresses.
    std::vector<char> values;
    std::vector<SQLLEN> lengths;
};

// The status array gets its full block size here, before its address goes to the driver, and
// nothing resizes it afterwards.
BenchBlockCursor::BenchBlockCursor(const QSqlDatabase &database) : m_rowStates(kRowsPerBlock)
{
    void *connection = OdbcConnectionHandle(database);
    if (!connection)
        throw DbError(QStringLiteral("the connection is not open through ODBC"));
    // Without a statement handle, the diagnostics are read from the connection instead.
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, connection, &m_statement))) {
        m_statement = nullptr;
        throw DbError(ReadOdbcDiagnostics(SQL_HANDLE_DBC, connection).text);
    }
    if (!SQL_SUCCEEDED(
            SQLSetStmtAttr(m_statement, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(kRowsPerBlock), 0))
        || !SQL_SUCCEEDED(SQLSetStmtAttr(m_statement, SQL_ATTR_ROWS_FETCHED_PTR, &m_rowsInBlock, 0))
        || !SQL_SUCCEEDED(SQLSetStmtAttr(m_statement, SQL_ATTR_ROW_STATUS_PTR, m_rowStates.data(), 0)))
        fail(QStringLiteral("block cursor"));
}

BenchBlockCursor::~BenchBlockCursor()
{
    if (m_statement)
        SQLFreeHandle(SQL_HANDLE_STMT, m_statement);
}

void BenchBlockCursor::fail(const QString &what)
{
    const QString text = ReadOdbcDiagnostics(SQL_HANDLE_STMT, m_statement).text;
    SQLFreeHandle(SQL_HANDLE_STMT, m_statement);
    // A null handle keeps the destructor from freeing it twice and makes read refuse to run.
    m_statement = nullptr;
    throw DbError(what + QStringLiteral(": ") + text);
}

qint64 BenchBlockCursor::read(const QString &sql, const QString &sumColumn, qint64 &sum)
{
    if (!m_statement)
        throw DbError(QStringLiteral("the block cursor failed before"));
    const std::u16string text = sql.toStdU16String();
    if (!SQL_SUCCEEDED(SQLExecDirectW(m_statement, reinterpret_cast<SQLWCHAR *>(const_cast<char16_t *>(text.data())),
                                      SQLINTEGER(text.size()))))
        fail(sql);
    if (m_columns.empty())
        bindColumns(sumColumn);
    const Column &summed = m_columns[size_t(m_sumColumn)];
    qint64 rows = 0;
    for (;;) {
        const SQLRETURN fetched = SQLFetch(m_statement);
        if (fetched == SQL_NO_DATA)
            break;
        if (!SQL_SUCCEEDED(fetched))
            fail(QStringLiteral("fetch"));
        // The last block of a result may be short: 600 rows arrive as blocks of 256, 256 and 88.
        const int block = int(m_rowsInBlock);
        // A warning is a value cut to its room: the baseline would have read less than the
        // program.
        if (fetched == SQL_SUCCESS_WITH_INFO)
            fail(QStringLiteral("a value longer than its bound room"));
        for (int r = 0; r < block; ++r) {
            if (m_rowStates[size_t(r)] == SQL_ROW_ERROR)
                fail(QStringLiteral("row"));
            if (summed.lengths[size_t(r)] == SQL_NULL_DATA)
                continue;
            if (summed.cType == SQL_C_SBIGINT) {
                SQLBIGINT v;
                // memcpy reads from the byte buffer without assuming integer alignment; in a
                // bigint column, row 3 starts at byte 3 × 8 = 24.
                std::memcpy(&v, summed.values.data() + r * summed.width, sizeof v);
                sum += v;
            } else {
                SQLINTEGER v;
                std::memcpy(&v, summed.values.data() + r * summed.width, sizeof v);
                sum += v;
            }
        }
        rows += block;
    }
    // SQL_CLOSE drops the result but keeps the column bindings, which the next read reuses.
    SQLFreeStmt(m_statement, SQL_CLOSE);
    return rows;
}

// Each column in the C type the program's own reads ask the driver for, so that the driver
// converts as much as it does for the program.
void BenchBlockCursor::bindColumns(const QString &sumColumn)
{
    SQLSMALLINT count = 0;
    if (!SQL_SUCCEEDED(SQLNumResultCols(m_statement, &count)))
        fail(QStringLiteral("columns"));
    m_columns.resize(size_t(count));
    for (SQLUSMALLINT i = 0; i < count; ++i) {
        SQLWCHAR name[256];
        SQLSMALLINT nameLength = 0, sqlType = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        // ODBC numbers columns from 1, hence i + 1.
        if (!SQL_SUCCEEDED(SQLDescribeColW(m_statement, i + 1, name, SQLSMALLINT(std::size(name)), &nameLength,
                                           &sqlType, &size, &digits, &nullable)))
            fail(QStringLiteral("column"));
        // nameLength is the full name's length even when the driver cut the name to fit the
        // buffer; the min keeps the read within 255 units.
        const QString columnName = QString::fromUtf16(reinterpret_cast<const char16_t *>(name),
                                                      std::min<qsizetype>(nameLength, qsizetype(std::size(name)) - 1));
        Column &c = m_columns[i];
        switch (sqlType) {
        case SQL_SMALLINT:
        case SQL_INTEGER:
        case SQL_BIT:
        case SQL_TINYINT:
            c = {SQL_C_SLONG, sizeof(SQLINTEGER), {}, {}};
            break;
        case SQL_BIGINT:
            c = {SQL_C_SBIGINT, sizeof(SQLBIGINT), {}, {}};
            break;
        case SQL_DECIMAL:
        case SQL_NUMERIC:
        case SQL_REAL:
        case SQL_FLOAT:
        case SQL_DOUBLE:
            c = {SQL_C_DOUBLE, sizeof(SQLDOUBLE), {}, {}};
            break;
        case SQL_DATE:
        case SQL_TYPE_DATE:
            c = {SQL_C_TYPE_DATE, sizeof(SQL_DATE_STRUCT), {}, {}};
            break;
        case SQL_TIME:
        case SQL_TYPE_TIME:
            c = {SQL_C_TYPE_TIME, sizeof(SQL_TIME_STRUCT), {}, {}};
            break;
        case SQL_TIMESTAMP:
        case SQL_TYPE_TIMESTAMP:
            c = {SQL_C_TYPE_TIMESTAMP, sizeof(SQL_TIMESTAMP_STRUCT), {}, {}};
            break;
        default:
            // Room is the described size clamped to 1..255 units, plus a terminator. A varchar(40)
            // gives (40 + 1) × 2 = 82 bytes and a size of 0 gives 4 bytes. A longer column is cut
            // to 255 units, so any longer value makes read fail through its warning check.
            c = {SQL_C_WCHAR, SQLLEN((std::clamp<SQLULEN>(size, 1, kTextUnits) + 1) * sizeof(SQLWCHAR)), {}, {}};
            break;
        }
        if (columnName.compare(sumColumn, Qt::CaseInsensitive) == 0) {
            if (c.cType != SQL_C_SLONG && c.cType != SQL_C_SBIGINT)
                throw DbError(QStringLiteral("the column %1 holds no integers").arg(sumColumn));
            m_sumColumn = int(i);
        }
        c.values.resize(size_t(c.width) * kRowsPerBlock);
        c.lengths.resize(kRowsPerBlock);
        if (!SQL_SUCCEEDED(SQLBindCol(m_statement, i + 1, c.cType, c.values.data(), c.width, c.lengths.data())))
            fail(QStringLiteral("bind"));
    }
    // With no match m_sumColumn stays -1, which read would use as an index, so the missing column
    // throws here.
    if (m_sumColumn < 0)
        throw DbError(QStringLiteral("the result has no column %1").arg(sumColumn));
}
