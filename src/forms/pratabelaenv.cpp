/*
 * Connects the list and edit forms to the running program through the data module's context. It
 * covers rights and branch checks, parameter reads, server-side row counts, and datasets bound to
 * the working or configuration connection. Each database helper gets the context through
 * formContext and returns false, empty or nullptr when there is no data module. The yes/no/cancel
 * question goes through one program-wide answerer, which installYesNoCancelAnswerer swaps while
 * handing back the previous one.
 */
#include "forms/pratabelaenv.h"

#include <QCoreApplication>
#include <QMessageBox>

#include <stdexcept>

#include "base/interaction.h"
#include "db/datamodule.h"
#include "db/datasetsql.h"
#include "db/dbfunctions.h"
#include "db/rights.h"
#include "db/sqlbuilder.h"
#include "fb/statement.h"

namespace os::forms {

namespace {
YesNoCancelAnswerer& answerer()
{
    static YesNoCancelAnswerer a;
    return a;
}
}  // namespace

db::DbContext* formContext()
{
    auto* dm = db::DataModule::instance();
    return dm ? &dm->context() : nullptr;
}

SaveAnswer askYesNoCancel(QWidget* parent, const QString& text)
{
    // A non-empty answerer replaces the dialog, so parent is not used on that path.
    if (answerer())
        return answerer()(text);
    const auto b = QMessageBox::question(parent, QCoreApplication::applicationName(), text,
                                         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                         QMessageBox::Yes);
    if (b == QMessageBox::Yes)
        return SaveAnswer::Yes;
    if (b == QMessageBox::No)
        return SaveAnswer::No;
    // Any result other than Yes or No counts as Cancel.
    return SaveAnswer::Cancel;
}

YesNoCancelAnswerer installYesNoCancelAnswerer(YesNoCancelAnswerer a)
{
    auto previous = std::move(answerer());
    answerer() = std::move(a);
    return previous;
}

bool formBranchAllows(int object, bool showMessage)
{
    auto* cx = formContext();
    // Only a result of exactly 1 allows the change; no data module gives false.
    return cx && db::checkBranchUpdate(*cx, object, showMessage) == 1;
}

// Without a data module nobody is logged in: every check denies.
bool formHasRight(int object, char letter)
{
    auto* cx = formContext();
    return cx && db::hasRight(*cx, object, letter);
}

bool formCheckRight(int object, char letter, const QString& message)
{
    if (auto* cx = formContext())
        return db::checkRight(*cx, object, letter, message.toStdString());
    // Without a context the refusal is shown here, using the shared refusal text when no message
    // is given; for object 42 a line break and [42] follow the text.
    const QString text = message.isEmpty() ? QString::fromUtf8(db::kRefusalMessage.data(), qsizetype(db::kRefusalMessage.size())) : message;
    base::Interaction::current().message(base::MessageKind::Error,
                                         text + QStringLiteral("\n\r[") + QString::number(object) + QLatin1Char(']'));
    return false;
}

std::int64_t countStatementRows(db::SqlDataset& dataset)
{
    db::BoundSql statement{dataset.selectSql(), {}};
    for (const auto& [name, value] : dataset.params())
        statement.params[name.toUpper().toStdString()] = value;
    const db::BoundSql count = db::makeCountSql(statement);
    if (count.sql.isEmpty())
        throw std::runtime_error("no count statement");
    fb::Statement st(dataset.readTransaction(), count.sql.toStdString());
    db::bindParams(st, count.params);
    st.open();
    // No row, or a first column that does not convert to an integer, gives 0.
    return st.fetch() ? fb::toInt(st.value(std::size_t{0})).value_or(0) : 0;
}

QString formParameterText(const char* name)
{
    auto* cx = formContext();
    if (!cx || !cx->db.work().connected())
        return {};
    try {
        const auto p = db::readParameter(*cx, name);
        if (std::holds_alternative<std::monostate>(p))
            return {};
        return QString::fromStdString(db::parameterText(p));
    } catch (...) {
        return {};
    }
}

namespace {

db::SqlDataset* makeDatasetOn(db::Connection& conn, QObject* parent)
{
    auto* ds = new db::SqlDataset(conn.attachment(), parent);
    ds->setReadTransaction(&conn.read());
    // The lambda holds the connection by reference, so the connection must outlive the dataset;
    // each change gets its own write scope and is committed only after it returns.
    ds->setWriteRunner([&conn](const std::function<void(fb::Transaction&)>& change) {
        db::WriteScope scope(conn);
        change(scope.transaction());
        scope.commit();
    });
    return ds;
}

}  // namespace

db::SqlDataset* makeWorkDataset(QObject* parent)
{
    auto* cx = formContext();
    if (!cx || !cx->db.work().connected())
        return nullptr;
    return makeDatasetOn(cx->db.work(), parent);
}

db::SqlDataset* makeConfigDataset(QObject* parent)
{
    auto* cx = formContext();
    if (!cx || !cx->db.config().connected())
        return nullptr;
    return makeDatasetOn(cx->db.config(), parent);
}

QString programFolder()
{
    return QCoreApplication::applicationDirPath();
}

}  // namespace os::forms
