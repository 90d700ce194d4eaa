/*
 * Builds the asset program's menus on top of the shared main window and opens document windows by
 * kind. The constructor adds one document item per kind, named mnuDoc followed by the kind, whose
 * click hands that name to documentItemClick. The kind is parsed back from the name and passed to
 * openDocumentKind, which checks the right, the known kinds and the VrstaDok lookup before calling
 * the window registered for the kind. All items are added before hideEmptyMenus runs, so it sees
 * every menu complete.
 */
#include "shell/mainform.h"

#include <QAction>
#include <QMenu>

#include "db/datamodule.h"
#include "db/rights.h"
#include "base/interaction.h"
#include "shell/mainformrules.h"
#include "shell/windowregistry.h"

namespace os::shell {

using base::Interaction;
using base::MessageKind;

namespace {

const QString kNotAllowed = QStringLiteral("Trazena akcija vam nije dozvoljena!");
const QString kKindUndefined = QStringLiteral("Trazena vrsta dokumenta nije definisana!");
// The kinds openDocumentKind accepts, the same seven as the constructor's menu items.
constexpr int kDocumentKinds[] = {200, 202, 203, 204, 208, 209, 210};

}  // namespace

TMainForm::TMainForm(db::DataModule& dm, QWidget* parent) : TpraMainForm(dm, parent)
{
    struct Doc {
        int kind;
        const char* caption;
    };
    // The order here is the menu order; the item name mnuDoc plus the kind is what
    // documentKindOfItem parses back, so each kind must stay three digits.
    static const Doc docs[] = {{200, "Nabavka osnovnog sredstva"},      {208, "Amortizacija osnovnih sredstava"},
                               {209, "Poreska amortizacija..."},        {202, "Revalorizacija osnovnih sredstava"},
                               {203, "Rashod osnovnog sredstva"},       {204, "Dodatno ulaganje"},
                               {210, "Procena osnovnog sredstva"}};
    for (const Doc& d : docs) {
        const QString name = QStringLiteral("mnuDoc%1").arg(d.kind);
        QAction* item =
            addItem(mnuDokumenti_, name, QString::fromUtf8(d.caption), [this, name] { documentItemClick(name); });
        // The item is still added but marked when no document window is registered for its kind.
        if (!WindowRegistry::documentWindow(d.kind))
            markUnavailable(item);
    }

    QMenu* os = addProgramMenu(QStringLiteral("mnuOsnovnaSredstvaMeni"), QStringLiteral("Osnovna sredstva"));
    addWindowItem(os, QStringLiteral("mnuOsnovnaSredstva"), QStringLiteral("Osnovna sredstava"));
    addWindowItem(os, QStringLiteral("mnuGrupeOS"), QStringLiteral("Grupe osnovnih sredstava"));
    addWindowItem(os, QStringLiteral("mnuAmGrupe"), QStringLiteral("Amortizacione grupe"));
    addWindowItem(os, QStringLiteral("mnuPorAmGrupe"), QStringLiteral("Poreske amortizacione grupe"));
    // No window stands behind it.
    markUnavailable(addItem(os, QStringLiteral("mnuRevKoef"), QStringLiteral("Revalorizacioni koeficijenti")));
    // The administrator's commands: each hidden from persons it refuses.
    os->addSeparator();
    addWindowItem(os, QStringLiteral("mnuUvozOS"), QStringLiteral("Uvoz registra osnovnih sredstava..."));
    addWindowItem(os, QStringLiteral("mnuPrenosGodine"), QStringLiteral("Prenos u narednu godinu"));

    QMenu* reports = addProgramMenu(QStringLiteral("mnuIzvestaji"), QStringLiteral("Izvestaji"));
    addWindowItem(reports, QStringLiteral("mnuStanjeOS"), QStringLiteral("Stanje osnovnih sredstava..."));
    addWindowItem(reports, QStringLiteral("mnuPrometOS"), QStringLiteral("Promet osnovnih sredstava"));
    addWindowItem(reports, QStringLiteral("mnuIstorijaIzmena"), QStringLiteral("Istorija izmena"));
    addWindowItem(reports, QStringLiteral("mnuCustReport"), QStringLiteral("Administracija izvestaja"));

    hideEmptyMenus();
}

void TMainForm::documentItemClick(const QString& itemName)
{
    // mnuDoc208 gives 208; a name without a number in characters 7 to 9 gets the warning and
    // nothing opens.
    const auto kind = documentKindOfItem(itemName);
    if (!kind) {
        Interaction::current().message(MessageKind::Warning,
                                       QStringLiteral("Invalid component name: '") + itemName + QStringLiteral("'!"));
        return;
    }
    openDocumentKind(*kind);
}

int TMainForm::openDocumentKind(int kind, int number, std::optional<std::int64_t> itemKey)
{
    db::DataModule& dm = dataModule();
    // The view right of a kind is 80000 plus the kind, e.g. 80208 for kind 208; the refusal text
    // is passed to the check, and a refusal returns -1.
    if (!db::checkRight(dm.context(), 80000 + kind, 'V', kNotAllowed.toStdString()))
        return -1;
    // A kind outside kDocumentKinds returns -1 without any message.
    if (std::find(std::begin(kDocumentKinds), std::end(kDocumentKinds), kind) == std::end(kDocumentKinds))
        return -1;
    bool defined = false;
    // The kind counts as defined only when the lookup opens, has a VRDOK field and some row holds
    // the kind; the loop stops at the first match. A lookup that fails to open leaves it undefined
    // and shows the error.
    if (dm.openLookup(db::Lookup::VrstaDok)) {
        db::SqlDataset& kinds = dm.lookup(db::Lookup::VrstaDok);
        kinds.fetchAll();
        if (db::Field* f = kinds.findField(QStringLiteral("VRDOK")))
            for (int r = 0; r < kinds.rowCount() && !defined; ++r)
                defined = fb::toInt(kinds.value(r, f->index())) == kind;
    }
    if (!defined) {
        Interaction::current().message(MessageKind::Error, kKindUndefined);
        return -1;
    }
    const auto* open = WindowRegistry::documentWindow(kind);
    if (!open)
        return -1;
    // The registered window gets this form, the kind, the document number (kNewestDocument by
    // default) and the optional item key; its return is passed through unchanged.
    return (*open)(this, kind, number, itemKey);
}

}  // namespace os::shell
