/*
 * Describes the six asset document kinds and makes their windows from the descriptions.
 * makeLayouts fills one DocumentLayout per kind with its caption, settings section, totals labels,
 * grid columns and flags; documentKindLayout builds that list once and looks a kind up in it. Each
 * window class only passes its kind's description to TpraDokument. createDocumentWindow maps a
 * kind number to its class, and openAssetDocument opens that window on a number and deletes it
 * once the call returns.
 */
#include "assets/osdockinds.h"

#include <memory>

#include "db/datamodule.h"

namespace os::assets {

namespace {

// Short name for true, used as the third value of a column entry to keep the column lists
// readable.
constexpr bool W = true;
// Display pattern given as the fourth column value to the rate columns of kinds 203, 204 and 208.
const char* const kRate = "##0.00%";

// The columns of each kind are listed in display order; an entry with only a name or a nullptr
// caption gives no caption text of its own.
std::vector<DocumentLayout> makeLayouts()
{
    std::vector<DocumentLayout> all;

    DocumentLayout nabavka;
    nabavka.kind = 200;
    nabavka.caption = "Nabavka osnovnih sredstava";
    nabavka.section = "frmOSDocNabaka";
    nabavka.duguje = "Nabavna vred.:";
    nabavka.potrazuje = "Knjig. otpisana vred.: ";
    nabavka.pretpot = "Pores. otpisana vred.: ";
    nabavka.columns = {{"IB"},
                       {"NAZIV"},
                       {"KOL", nullptr, W},
                       {"NABVRED", "Nabavna cena", W},
                       {"OTPVRED", "Knjig. otpisana vrednost", W},
                       {"P_OTPVRED", nullptr, W},
                       {"UKUPNANABVRED"}};
    // Kind 200 turns massAdd off and captionAfterAdd on; the other kinds keep whatever
    // DocumentLayout sets by default for those fields.
    nabavka.massAdd = false;
    nabavka.captionAfterAdd = true;
    all.push_back(nabavka);

    DocumentLayout reval;
    reval.kind = 202;
    reval.caption = "Revalorizacija";
    reval.section = "frmOSDocReval";
    reval.duguje = "Ukupna revalorizacija:";
    reval.columns = {{"IB"},
                     {"NAZIV"},
                     {"KOL"},
                     {"PRNABVRED", "Prethodna nabavna vred,"},
                     {"UKUPNAPRNABVRED"},
                     {"PROTPVRED", "Prethodna otpisana vred."},
                     {"KOEF", "Reval.koef.", W},
                     {"BROJMES", nullptr, W},
                     {"NABVRED", "Sadasnja nabavna vred."},
                     {"UKUPNANABVRED"},
                     {"OTPVRED", "Sadasnja otpisana vred."}};
    all.push_back(reval);

    DocumentLayout rashod;
    rashod.kind = 203;
    rashod.caption = "Rashod osnovnih sredstava";
    rashod.section = "frmOSDocRashod";
    rashod.duguje = "Rashod. nab.vred.";
    rashod.potrazuje = "Knjig. amort. rashoda";
    rashod.pretpot = "Poreska amort. rashoda";
    rashod.pretdug = "Otpis rashoda";
    rashod.columns = {{"IB"},
                      {"NAZIV"},
                      {"KOL", "Na stanju"},
                      {"PRNABVRED", "Preth.nab.vred"},
                      {"UKUPNAPRNABVRED"},
                      {"PROTPVRED", "Prethodna otpisana vred."},
                      {"RASHKOL", nullptr, W},
                      {"RASHNAB", "Rash.nab.vred. knjigovods."},
                      {"RASHOTP", "Rash.otp.vred. knjigovods."},
                      {"SADOTPIS", "Otpis rashoda knjigovods."},
                      {"P_SADOTPIS", "Otpis rashoda poreski"},
                      {"NABVRED", "Sadasnja nabavna vrednost"},
                      {"UKUPNANABVRED"},
                      {"OTPVRED", "Sadasnja knjig. otpisana vrednost"},
                      {"P_OTPVRED", "Sadasnje poreska otpisana vrednost"},
                      {"KOEF", "Amort. stopa", false, kRate},
                      {"P_KOEF"},
                      {"BROJMES", "Broj meseci za amort."}};
    rashod.massAdd = false;
    all.push_back(rashod);

    DocumentLayout ulaganje;
    ulaganje.kind = 204;
    ulaganje.caption = "Dodatno ulaganje";
    ulaganje.section = "frmOSDocUlaganje";
    ulaganje.duguje = "Ukupno ulaganje:";
    ulaganje.potrazuje = "Knjig. amort. pre d.u.: ";
    ulaganje.pretpot = "Poresk. amort. pre d.u.: ";
    ulaganje.columns = {{"IB"},
                        {"NAZIV"},
                        {"KOL"},
                        {"PRNABVRED", "Prethodna nabavna vred."},
                        {"UKUPNAPRNABVRED"},
                        {"PROTPVRED", "Prethodna otpisana vred."},
                        {"ULAGANJE", "Dodatno ulaganje", W},
                        {"NABVRED", "Sadasnja nabavna vred."},
                        {"UKUPNANABVRED"},
                        {"OTPVRED", "Sadasnja knjig. otpisana vred."},
                        {"SADOTPIS", "Knjig. otpis"},
                        {"KOEF", "Knjig. a. s.", false, kRate},
                        {"P_OTPVRED", "Sadasnja poreska otpisana vred."},
                        {"P_SADOTPIS", "Poreski otpis"},
                        {"P_KOEF"},
                        {"BROJMES"}};
    ulaganje.massAdd = false;
    all.push_back(ulaganje);

    DocumentLayout amort;
    amort.kind = 208;
    amort.caption = "Amortizacija";
    amort.section = "frmDocAmort";
    amort.duguje = "Ukupna amortizacija:";
    amort.columns = {{"IB"},
                     {"NAZIV"},
                     {"KOL", "Kolicina za br.mes."},
                     {"RASHKOL"},
                     {"PRNABVRED", "Prethodna nabavna vrednost"},
                     {"UKUPNAPRNABVRED"},
                     {"PROTPVRED", "Prethodna otpisana vrednost"},
                     {"BROJMES"},
                     {"SADOTPIS", "Knjig. otpisana vred."},
                     {"NABVRED", "Sadasnja nabavna vrednost"},
                     {"UKUPNANABVRED"},
                     {"OTPVRED", "Sadasnja knjig. otpisana vred."},
                     {"KOEF", "Amort. stopa", W, kRate},
                     {"P_SADOTPIS", "Poreska otpisana vred."},
                     {"P_OTPVRED", "Sadasnja poreska otpisana vred."},
                     {"P_KOEF", nullptr, W}};
    // Only the amortization kind sets joinBookGroup.
    amort.joinBookGroup = true;
    all.push_back(amort);

    DocumentLayout procena;
    procena.kind = 210;
    procena.caption = "Dokument procene osnovih sredstava";
    procena.section = "frmOSDocProcena";
    procena.duguje = "Promena nabavne vrednosti : ";
    procena.potrazuje = "Promena otpisane vrednosti : ";
    procena.columns = {{"IB"},
                       {"NAZIV"},
                       {"KOL"},
                       {"PRNABVRED", "Prethodna nabavna vrednost"},
                       {"UKUPNAPRNABVRED"},
                       {"PROTPVRED", "Prethodna otpisana vrednost"},
                       {"NABVRED", "Sadasnja nabavna vrednost", W},
                       {"UKUPNANABVRED"},
                       {"OTPVRED", "Sadasnja knjig. otpisana vrednost", W},
                       {"SADOTPIS", "Knjig. otpis"},
                       {"KOEF", "Knjig. am.stopa", W},
                       {"P_OTPVRED", "Sadasnja poreska otpisana vred."},
                       {"P_SADOTPIS", "Poreski otpis"},
                       {"P_KOEF", "Poreska am.stopa"},
                       {"BROJMES"}};
    // Only the valuation kind sets markZeroRate.
    procena.markZeroRate = true;
    all.push_back(procena);
    return all;
}

// Dereferences without a check, so it must only get a kind that documentKindLayout finds; the six
// constructors below pass exactly the six kinds makeLayouts builds.
const DocumentLayout& layoutOf(int kind)
{
    return *documentKindLayout(kind);
}

}  // namespace

const DocumentLayout* documentKindLayout(int kind)
{
    // Built on the first call and never changed afterwards, so the returned pointers stay valid
    // for the rest of the program; lookup is a linear search, and the first entry of a kind wins.
    static const std::vector<DocumentLayout> layouts = makeLayouts();
    for (const DocumentLayout& l : layouts)
        if (l.kind == kind)
            return &l;
    return nullptr;
}

TfrmOSDocNabaka::TfrmOSDocNabaka(QWidget* parent) : TpraDokument(layoutOf(200), parent) {}
TfrmOSDocReval::TfrmOSDocReval(QWidget* parent) : TpraDokument(layoutOf(202), parent) {}
TfrmOSDocRashod::TfrmOSDocRashod(QWidget* parent) : TpraDokument(layoutOf(203), parent) {}
TfrmOSDocUlaganje::TfrmOSDocUlaganje(QWidget* parent) : TpraDokument(layoutOf(204), parent) {}
TfrmDocAmort::TfrmDocAmort(QWidget* parent) : TpraDokument(layoutOf(208), parent) {}
TfrmOSDocProcena::TfrmOSDocProcena(QWidget* parent) : TpraDokument(layoutOf(210), parent) {}

// The kinds here must match the ones in makeLayouts: a kind added to one list but not the other
// either has no window or makes layoutOf fail.
TpraDokument* createDocumentWindow(int kind, QWidget* parent)
{
    switch (kind) {
    case 200: return new TfrmOSDocNabaka(parent);
    case 202: return new TfrmOSDocReval(parent);
    case 203: return new TfrmOSDocRashod(parent);
    case 204: return new TfrmOSDocUlaganje(parent);
    case 208: return new TfrmDocAmort(parent);
    case 210: return new TfrmOSDocProcena(parent);
    default: return nullptr;
    }
}

// Returns -1 straight away for a kind without a window, before anything is shown.
int openAssetDocument(QWidget* parent, int kind, int number, std::optional<std::int64_t> itemKey)
{
    // The right V on the kind was checked by the main window.
    std::unique_ptr<TpraDokument> window(createDocumentWindow(kind, parent));
    if (!window)
        return -1;
    return window->OpenDocument(kind, number, itemKey);
}

}  // namespace os::assets
