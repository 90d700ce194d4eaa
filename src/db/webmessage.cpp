/*
 * Stores a one-line web message in the configuration database. webMessageText() trims and flattens
 * the text, and postWebMessage() writes it with the current local time inside one committed write
 * scope, then returns that same time.
 */
#include "db/webmessage.h"

#include "db/connections.h"
#include "fb/statement.h"

namespace os::db {

QString webMessageText(const QString& text)
{
    static const QString kBreak = QStringLiteral("\n\r");
    QString s = text;
    // Each pass cuts everything up to and including the next "\n\r": for "a\n\rb\n\rc\n\rd" two
    // passes leave "c\n\rd", which the replace below turns into "c;d".
    for (int i = 0; i < 2; ++i) {
        const qsizetype at = s.indexOf(kBreak);
        if (at < 0)
            break;
        s = s.mid(at + kBreak.size());
    }
    s.replace(kBreak, QStringLiteral(";"));
    // A 200-character result becomes its first 147 characters plus "...", which is 150 in all.
    if (s.size() > 150)
        s = s.left(147) + QStringLiteral("...");
    return s;
}

namespace {

fb::Timestamp timestampOf(const QDateTime& t)
{
    const QDate d = t.date();
    const QTime tm = t.time();
    // The fourth time field is given milliseconds times ten, so 250 ms is passed as 2500.
    return fb::Timestamp{fb::Date{std::chrono::year(d.year()), std::chrono::month(unsigned(d.month())),
                                  std::chrono::day(unsigned(d.day()))},
                         fb::Time{tm.hour(), tm.minute(), tm.second(), tm.msec() * 10}};
}

}  // namespace

std::optional<QDateTime> postWebMessage(DbContext& cx, int status, int type, int fromUser, int toUser, int priority,
                                        const QString& text, const QString& tag)
{
    // Blank text returns before any database work is done.
    if (text.trimmed().isEmpty())
        return std::nullopt;
    const QDateTime now = QDateTime::currentDateTime();
    WriteScope scope(cx.db.config());
    fb::Statement st(scope.transaction(),
                     "insert into web_msgs (datum_vreme, status, poruka, from_zapid, to_zapid, tip, prioritet, tag) "
                     "values (:datum_vreme, :status, :poruka, :from_zapid, :to_zapid, :tip, :prioritet, :tag) ");
    st.set("DATUM_VREME", timestampOf(now));
    st.set("STATUS", std::int64_t{status});
    st.set("PORUKA", webMessageText(text).toStdString());
    st.set("FROM_ZAPID", std::int64_t{fromUser});
    st.set("TO_ZAPID", std::int64_t{toUser});
    st.set("TIP", std::int64_t{type});
    st.set("PRIORITET", std::int64_t{priority});
    // An empty tag binds a default-constructed value instead of an empty string.
    st.set("TAG", tag.isEmpty() ? fb::Value{} : fb::Value{tag.toStdString()});
    st.execute();
    scope.commit();
    return now;
}

}  // namespace os::db
