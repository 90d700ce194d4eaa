/*
 * Decides, from a parameter's name alone, which editor its value cell gets, which options it
 * offers and how an option's "[value] text" form maps back to the bare stored value; it also reads
 * and writes the PARAMETRI rows of one module. The name tables are function-local statics built on
 * first use. editorKind walks kindRules in order, and the option functions go through ruleFor, so
 * the first matching rule decides. loadParameters and saveParameters both route group 9 rows
 * through the user-scope settings store under workstationKey, and saveParameters runs
 * checkParameters over the changed rows before any write. hasField and toggleField edit the
 * ";"-separated field list of the field-choice parameter.
 */
#include "registers/core/parameterrules.h"

#include <QSet>

#include <stdexcept>

#include "db/connections.h"
#include "db/dbfunctions.h"
#include "platform/settings.h"
#include "fb/statement.h"

namespace os::registers {

namespace {

using Names = QSet<QString>;

// An absent value becomes a null QString, which isEmpty() treats the same as an empty string, so
// callers need not tell the two apart.
QString qs(const std::optional<std::string>& s)
{
    return s ? QString::fromStdString(*s) : QString();
}

// Names that get a folder chooser; the set is built once on the first call and shared by every
// later call.
const Names& folderNames()
{
    static const Names n{"putanja_do_temp", "putanja_do_fp_to", "putanja_do_fp_from", "putanja_do_cmd",
                         "putanja_do_arh", "putanja_za_export", "putanja_za_import", "putanja_roba_slike",
                         "ponude_def_path", "putanja_do_script_kp", "path_web_update", "path_web_orders",
                         "path_web_logs", "path_prijave", "path_doc_all", "path_doc_import", "recept_path",
                         "arhiva_dir", "td_pic", "mer_xml_path", "ef_xml_path", "stampe_dir"};
    return n;
}

// Names whose editor is a file-open dialog; kindRules also sends any name containing "new_exe_" to
// that editor.
const Names& fileNames()
{
    static const Names n{"rntextdole", "rntextgore", "connect_log", "central_db", "www_conn_exe", "img_storno",
                         "mdb_deklar_data", "za_fakt_txt", "fp_vard_drv", "ef_racun_xml_path", "ef_ko_xml_path",
                         "putanja_do_fp_obav"};
    return n;
}

// Names edited through the masked password dialog; this set is tried last in kindRules, so a name
// also listed in an earlier set gets the earlier editor.
const Names& passwordNames()
{
    static const Names n{"email_pass", "wo_ftp_pass", "mysql_password", "mer_password", "altm_ftp_pass", "ftp_pass"};
    return n;
}

// Names shown with a check box; only isCheckBoxParameter reads this set, and it does so
// independently of editorKind.
const Names& checkBoxNames()
{
    static const Names n{
        "carina_je_pt", "cenepozelji", "cenaponormi", "robemorabiti", "sveuslugeujednu", "dupliran_pin",
        "dupliranjekb", "dupliranjekbp", "duplirankb_kbp", "dupliranjenaziva", "exim_centrala", "izvprosnab",
        "marzadob", "ncukalk", "nrifax", "ossaldo", "poreznalageru", "prnpornafak", "prebacivati_u_cb",
        "pin_samo_broj", "rokprofak_spisak", "rokprofak", "refcena_vuz", "br_rac_na_fp", "kasa_popust_kart",
        "kasa_mora_uplata", "kepu3", "izmenareferenta", "loguj_pp", "loguj_pp_detaljno", "loguj_robu",
        "loguj_robu_detaljno", "loguj_dok", "loguj_dok_detaljno", "loguj_novac", "loguj_novac_detaljno",
        "loguj_nalog", "loguj_nalog_detaljno", "loguj_prom", "loguj_prom_detaljno", "rokoviustav",
        "intotp_upozorenje", "azurprivposcen", "baza_exp_imp", "baza_web_upd", "datum_na_stav_otp",
        "storno_samo_danas", "exp_otp_izmena", "kontrola_ulaza", "troskovi_iz_u_f", "def_printer_postoji",
        "mp_racun_kao_kasa", "racunismain", "f2print", "unoskolnanovojstavci", "noviposlestampe", "tab_enter_fin",
        "ipodredjeni", "pazar_subotom", "isporuka_subotom", "pazar41", "gen_upl_pazara", "web_roba_slike",
        "samo_got_rac", "send_sms_165", "kasa_kartice", "fisk13", "crna_gora", "kasa_izmena", "wo_show_katbr",
        "wo_show_katbrpro", "wo_show_thumbs", "unos_virm_uplata", "wo_show_comment", "kuk_rucni_unos",
        "web_show_pro", "web_show_stanje", "zap_revers_sa_rn", "fisk_prn_pop", "web_optim_db_open",
        "web_upd_stanje_exp", "wo_lock_racun", "wo_lock_predracun", "pamti_stampac", "brisi_4_9_32", "lock_packed",
        "restoran_mod", "cent_iz_u_mag", "rad_sa_receptima", "90_?_konto", "6_?_konto", "roba_da", "roba_naziv_st",
        "check_zd", "slike_thumbs", "usluga_naziv_st", "preb_pod_eksp", "iz4u15_ppid_is_null", "izmena_wo_4",
        "use_touch", "altjm_izrac", "izvod_kont", "nal_val_izr", "kepu_mp_oddo", "pum_zab_dupl", "13_stanjepp",
        "90_next_year", "kusur_obavezan", "992_U_GP_O", "ftp_ssl", "chk_fisk_bfr_lock", "15_iz_50_lock",
        "zbirna_sastavnica", "kom_mag_1_vlasnik", "cek_analitika", "pak_1_mag", "niv_posle_kalk", "32_15_check_upl",
        "32_15_lock_32", "pak_min_set", "mer_activan", "ef_activne", "lock_revers", "mi_isp_vv", "13_prn_i_dekl",
        "15_prn_i_dekl", "4_prn_i_dekl", "32_prn_i_dekl", "bex_payviaaccount", "stampa_val_kla", "sloz_art",
        "pp_lk_info", "mer_ask_rep", "modul_exp", "modul_kg", "modul_ocitavanje", "moze_nebil_u_bil"};
    return n;
}

// Names that get an Options drop-down; the entries the drop-down lists come from optionRules, not
// from this set.
const Names& optionNames()
{
    static const Names n{
        "email_ftp", "dupl_cene", "kasa", "kolnafak", "kolnakalk", "magacinid", "mestoid", "must_serrok", "must_sb",
        "newkatbr", "newkatbrusl", "nuid", "poscenval", "valuta", "robaval", "ppupozorenje", "ppdatum_pre", "ppinfo",
        "ppkomentar", "vozilokomentar", "sortrobe", "vrdok", "vrstazaradeid", "tarifaid", "elsa_def_tarifaid",
        "trazi_kr", "mpelem", "magacini_sort", "elemkasnjenja", "defppidzaf12", "zabranapodatumu",
        "zabranapodatumu_0", "print_to_fp", "pp_izkaseukasu", "ppid_proizvodnja", "kasa_unos_stavke",
        "def_mag_za_fp_cene", "mestotroskaid", "servis_mtid", "tip_fiskalizacije", "galeb_fisk_naziv", "vir_tip_1_oz",
        "vir_tip_2_oz", "vir_tip_3_oz", "vir_tip_7_oz", "def_sifra_pl", "def_tr_placanje", "u_pazar", "fisk_zak",
        "wo_prourac", "web_user", "usluga_za_avans", "usl_kamata", "naziv_part_izv", "web_komentari", "unos_pazara",
        "kepurabat", "def_jm_roba", "def_jm_usluge", "trajanje_rns", "servis_tip", "pin_kod_je", "send_sms_165",
        "roba_slika", "pos_terminal", "rndelovi_unos", "must_fiskal", "def_mag_za_dop", "cene_novog_pp",
        "log_prijava", "log_sinhro", "unos_cene_usl", "kpr_carinski_vuz", "kir_razduzenja", "unos_kasa_bloka",
        "web_azurira_se", "wo_roba_naziv", "web_am_magacinid", "wo_def_val", "web_srch_kol", "web_srch_rasp",
        "wo_def_mag", "web_kolicine", "newib", "mesec_dan", "mysql_access", "def_rid_karte", "wo_am_pprabat",
        "kepu_int_otp", "kasa_ulaz_got", "delovi_cene", "virm_ppid", "tkdanas", "pc_za_32u15", "wo_minus",
        "fp550_rabat", "roba_pov", "roba_zap", "jm_dim", "jm_pov", "jm_zap", "jm_tezina", "istupl_val",
        "165_def_stat", "save_old_kbr", "wo_show_qty", "def_sort_nalozi", "roba_prepisi_ns", "jm_vremena",
        "ostali_rpid", "def_usl_prevoza", "tro_robaid", "cent_gen_sc", "zab_dupl_rac_dob", "sb_pum_log",
        "sr_pum_log", "r_pum_log", "upoz_min_marza", "fp_bonovi_prn_tip", "kasa_tip", "fb_td", "r_naziv_print",
        "u_naziv_print", "obavezan_pib", "obavezan_mb", "fisk_id", "vpc_rabat", "poljo_tarifa", "vozilo_naziv",
        "kepu_revers", "erp_ppid", "qr_dekl_tip", "def_prevoz_robe", "bex_shptype", "bex_paytype", "bex_page",
        "dexp_nn_ppid", "dexp_tip_p", "dexp_pay_by", "dexp_nuid", "dexp_doc", "exp_ukup_dug", "dexp_c_townid",
        "dexp_pu_townid", "altm_ftp_vrdok", "eatsmart_magjela", "r_fisk_pfr", "pfr_gtin", "wms_tip",
        "eatsmart_magobrok"};
    return n;
}

// The editor kinds in the order they are tried.
struct KindRule {
    EditorKind kind;
    // Predicate on the exact parameter name; comparisons are case-sensitive, so "Danas" does not
    // match the Date rule and falls through to Text.
    std::function<bool(const QString&)> matches;
};

bool inSet(const Names& names, const QString& name)
{
    return names.contains(name);
}

// The ordered table that editorKind scans. A name in more than one set takes the earliest kind;
// for example, a name in both optionNames and fileNames becomes Options, because Options precedes
// File.
const std::vector<KindRule>& kindRules()
{
    static const std::vector<KindRule> rules{
        {EditorKind::Date, [](const QString& n) { return n == QLatin1String("danas"); }},
        {EditorKind::Options, [](const QString& n) { return inSet(optionNames(), n); }},
        {EditorKind::Folder, [](const QString& n) { return inSet(folderNames(), n); }},
        {EditorKind::File,
         [](const QString& n) { return inSet(fileNames(), n) || n.contains(QLatin1String("new_exe_")); }},
        {EditorKind::FieldChoice, [](const QString& n) { return n == QLatin1String("qr_dekl_2"); }},
        {EditorKind::WholeNumber,
         [](const QString& n) { return n == QLatin1String("oddana") || n == QLatin1String("vazidana"); }},
        {EditorKind::Decimal, [](const QString& n) { return n == QLatin1String("rastur"); }},
        {EditorKind::Year, [](const QString& n) { return n == QLatin1String("godina"); }},
        {EditorKind::Password, [](const QString& n) { return inSet(passwordNames(), n); }},
    };
    return rules;
}

// One option list: the names it serves, its fixed options, its query.
struct OptionRule {
    // Every parameter name this rule serves; ruleFor returns the first rule that lists the name.
    QStringList names;
    // Entries shown before any query rows, already written in "[value] text" form.
    QStringList fixed;
    // Query whose first two columns become "[value] text" entries; when it is empty, the list
    // holds only the fixed entries.
    QString sql;
    // When true, the query runs on the configuration database instead of the working one; only the
    // web_user rule sets it.
    bool config = false;
};

// Builds the four requirement modes for a number field, inserting the subject into each text, so
// each mode's value 0 to 3 leads its entry.
QStringList pibOptions(const QString& what)
{
    return {QStringLiteral("[0] %1 nije obavezan").arg(what),
            QStringLiteral("[1] %1 je obavezan i mora biti jedinstven").arg(what),
            QStringLiteral("[2] %1 je obavezan i ne mora biti jedinstven").arg(what),
            QStringLiteral("[3] %1 nije obavezan ali ako je unet mora biti jedinstven").arg(what)};
}

// Option sources by name. Several names can share one rule, like the four currency names, and
// rules with an empty sql rely only on their fixed entries.
const std::vector<OptionRule>& optionRules()
{
    // Shared by three rules, so every warehouse drop-down lists the same rows ordered by id.
    static const QString warehouses = QStringLiteral("SELECT MAGACINID, NAZIV FROM MAGACIN ORDER BY MAGACINID");
    // Four lock modes; zabranapodatumu offers all four, while zabranapodatumu_0 takes only the
    // first three through mid(0, 3).
    static const QStringList lockModes{
        QStringLiteral("[0] Nema zabrane izmene po datumu"),
        QStringLiteral("[1] Zabrana izmene objekata posle ... datuma"),
        QStringLiteral("[2] Zabrana izmene objekata starijih od ... dana"),
        QStringLiteral(
            "[3] Zabrana izmene objekata u prethodnom pdv periodu posle nekog dana u sledecem periodu")};
    // Two queries add an extra row through a UNION with the one-row RDB$DATABASE table: an empty
    // value for the cost-centre lists and a value of 0 for the logging lists.
    static const std::vector<OptionRule> rules{
        {{"trazi_kr"}, {"[0] u svim tekstualnim poljima", "[1] samo u polju po kome je sortirano"}, {}},
        {{"newib"},
         {"[0] Nikad ne nudi novi inventarski broj", "[1] Nudi novi inventarski broj za novo osn.sredstvo",
          "[2] Nudi novi inventarski broj po grupi osn.sredstva",
          "[3] Nudi novi inventarski broj po podgrupi osn.sredstva"},
         {}},
        {{"mesec_dan"}, {"[0] Mesecu", "[1] Danu"}, {}},
        {{"tkdanas"},
         {"[0] ne koristi se", "[1] unosi se u parametre programa", "[2] uzima se od FB servera"},
         {}},
        {{"zabranapodatumu"}, lockModes, {}},
        {{"zabranapodatumu_0"}, lockModes.mid(0, 3), {}},
        {{"magacini_sort"}, {"[0] ID-u magacina", "[1] Nazivu magacina"}, {}},
        {{"pos_terminal"},
         {"[0] Baza bez POS terminala", "[1] Baza sa POS terminalima", "[2] POS terminal sa pracenjem stanja",
          "[3] POS terminal bez pracenja stanja"},
         {}},
        {{"obavezan_pib"}, pibOptions(QStringLiteral("unos PIB-a")), {}},
        {{"obavezan_mb"}, pibOptions(QStringLiteral("unos maticnog broja")), {}},
        {{"print_to_fp"},
         {"[0] fiskalni stampac nije prikacen", "[1] prikacen Geleb FP550 fiskalni stampac",
          "[2] prikacen Comtrade ST200", "[3] prikacen Sharp ER-A457S fiskalni stampac",
          "[4] prikacen PosLink kompatibilan fiskalni stampac", "[5] HCP Integra fiskalni stampac",
          "[6] HCP P2-DS fiskalni stampac", "[7] Duna Vardarec", "[8] FP Link mrezni protokol", "[10] LPFR/VPFR"},
         {}},
        {{"email_ftp"},
         {"[0] Prenos podataka putem email servera", "[1] Prenos podataka preko FTP servera"},
         {}},
        {{"web_azurira_se"},
         {"[0] Web prodaja se ne azurira", "[1] Tarvo web prodaja", "[2] Tarvo B2B portal",
          "[3] Tarvo mobilna prodaja", "[4] Web prodaja partnera 1", "[5] Web prodaja partnera 2",
          "[6] Web prodaja partnera 3", "[7] Web prodaja partnera 4"},
         {}},
        {{"vrstazaradeid"}, {"[nepoznate vrednosti...]"}, {}},
        {{"valuta", "poscenval", "ppval", "robaval"},
         {},
         QStringLiteral("SELECT VALUTA, NAZIV FROM KURSNALISTA ORDER BY VALUTA")},
        {{"vrdok"}, {}, QStringLiteral("SELECT VRDOK, NAZIVDOK FROM VRSTADOK ORDER BY VRDOK")},
        {{"mestoid"}, {}, QStringLiteral("SELECT MESTOID, NAZIV FROM MESTA ORDER BY MESTOID")},
        {{"magacinid", "wo_def_mag"}, {}, warehouses},
        {{"def_mag_za_fp_cene"}, {"[-1] - iz svih magacina"}, warehouses},
        {{"def_mag_za_dop"}, {"[-1] - izaberite magacin"}, warehouses},
        {{"kasa", "kasa_ulaz_got"},
         {"[-1] Tekuca kasa"},
         QStringLiteral("SELECT KASAID, NAZIV FROM KASA ORDER BY KASAID")},
        {{"mestotroskaid", "servis_mtid"},
         {},
         QStringLiteral("SELECT CAST('' AS VARCHAR(10)), CAST('Nema mesta troska' AS VARCHAR(50)) "
                        "FROM RDB$DATABASE UNION SELECT MTID, NAZIV FROM MESTOTROSKA ORDER BY 1")},
        {{"log_prijava", "log_sinhro"},
         {},
         QStringLiteral("SELECT 0, CAST('ne loguje se' AS VARCHAR(150)) FROM RDB$DATABASE "
                        "UNION SELECT RPID, NAZIV FROM RADNI_PROCES ORDER BY 2")},
        {{"web_user"},
         {"[0] Web korisnik nije bitan"},
         QStringLiteral("SELECT ZAPID, NAZIV FROM ZAPOSLENI ORDER BY NAZIV"),
         true},
        {{"defppidzaf12", "pp_izkaseukasu", "ppid_proizvodnja", "virm_ppid", "erp_ppid", "dexp_nn_ppid",
          "cene_novog_pp"},
         {"[0] Partner nije bitan"},
         QStringLiteral("SELECT PPID, NAZIV FROM PARTNER ORDER BY NAZIV")},
    };
    return rules;
}

// Linear scan in table order that returns a pointer into the static table, valid for the whole
// program run; it gives nullptr for a name that no rule lists.
const OptionRule* ruleFor(const QString& name)
{
    for (const auto& r : optionRules())
        if (r.names.contains(name))
            return &r;
    return nullptr;
}

// Renders one result column as option or order text: SQL NULL becomes empty, 64-bit integers print
// as decimal digits, and anything else goes through fb::toText and is trimmed.
QString columnText(const fb::Value& v)
{
    if (fb::isNull(v))
        return {};
    if (auto i = std::get_if<std::int64_t>(&v))
        return QString::number(*i);
    return qs(fb::toText(v)).trimmed();
}

// Accepts only a whole signed number after trimming: " 12 " gives 12, while "1.5", "abc" and the
// empty string give nullopt.
std::optional<std::int64_t> wholeNumber(const QString& text)
{
    bool ok = false;
    const qlonglong n = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<std::int64_t>(n) : std::nullopt;
}

}  // namespace

// Falls back to Text when no rule matches, which includes the empty name.
EditorKind editorKind(const QString& name)
{
    for (const auto& rule : kindRules())
        if (rule.matches(name))
            return rule.kind;
    return EditorKind::Text;
}

bool isCheckBoxParameter(const QString& name)
{
    return checkBoxNames().contains(name);
}

// Index 0 is the entry for all parameters, which ParameterSelection expresses as group 0. The list
// must stay in GRUPAID order, because the index is the group id.
const QStringList& parameterGroupCaptions()
{
    static const QStringList captions{
        "<svi parametri>", "Podrazumevano", "Valute", "Stampa", "Logovanje", "Upozorenja", "Datoteke",
        "Export/Import", "Fiskalizacija", "Samo za ovaj racunar", "Web prodaja", "Radni nalozi", "Slanje SMSa",
        "Pazari", "Zabrane/dozvole", "POS terminali", "Jedinice mera", "eFakture/eRacun", "Prevoznici", "CRF",
        "Mobilna aplikacija"};
    return captions;
}

// Returns a copy of the rule's fixed entries; the list is empty for an unknown name or for a rule
// that has only a query.
QStringList fixedOptions(const QString& name)
{
    const OptionRule* r = ruleFor(name);
    return r ? r->fixed : QStringList();
}

// Gives nullopt both for an unknown name and for a rule with only fixed entries, so callers treat
// the two cases alike.
std::optional<OptionQuery> optionQuery(const QString& name)
{
    const OptionRule* r = ruleFor(name);
    if (!r || r->sql.isEmpty())
        return std::nullopt;
    return OptionQuery{r->sql, r->config};
}

QStringList optionList(db::DbContext& cx, const QString& name)
{
    // Starts from the fixed entries so they always come first; a missing query, or a connection
    // that is not open, returns just those entries.
    QStringList out = fixedOptions(name);
    const auto query = optionQuery(name);
    if (!query)
        return out;
    try {
        // Picks the configuration or the working connection according to the rule's config flag.
        auto& conn = cx.db.get(query->config ? db::Db::Config : db::Db::Work);
        if (!conn.connected())
            return out;
        fb::Statement st(conn.current(), query->sql.toStdString());
        st.open();
        // Each row becomes "[first column] second column"; for example, MAGACINID 3 named Main
        // gives "[3] Main".
        while (st.fetch())
            out << QStringLiteral("[%1] %2").arg(columnText(st.value(std::size_t{0})),
                                                  columnText(st.value(std::size_t{1})));
    } catch (const std::exception& e) {
        // Database errors are logged and swallowed, so the editor still opens with whatever the
        // list holds.
        qWarning("option list %s: %s", qPrintable(name), e.what());
    }
    return out;
}

// Matches on the full "[value] " prefix so that stored "1" (prefix "[1] ") picks "[1] ..." and not
// "[10] LPFR/VPFR". An empty stored value stays empty, and a value with no matching option, such
// as "7", is shown bare.
QString displayForm(const QStringList& options, const QString& stored)
{
    if (stored.isEmpty())
        return stored;
    const QString prefix = QLatin1Char('[') + stored + QLatin1String("] ");
    for (const QString& o : options)
        if (o.startsWith(prefix))
            return o;
    return stored;
}

// Reverses displayForm: "[-1] Tekuca kasa" gives "-1", and "[] Nema mesta troska" gives the empty
// string. Text that does not start with "[", or that lacks "] ", is returned unchanged; close > 0
// rules out the not-found result of -1.
QString storedForm(const QString& shown)
{
    const qsizetype close = shown.indexOf(QLatin1String("] "));
    if (shown.startsWith(QLatin1Char('[')) && close > 0)
        return shown.mid(1, close - 1).trimmed();
    return shown;
}

// Candidate fields for the field-choice menu of qr_dekl_2; toggleField adds or removes one of them
// in the parameter's text.
const QStringList& declarationFields()
{
    static const QStringList fields{
        "ROBAID", "KATBR", "KATBRPRO", "PIN", "NAZIV", "NAZIVZASTAMPU", "PROIZ", "NSPROIZ", "ZEMLJA", "DRZAVA",
        "UVOZNIK", "KOLICINA", "JM", "ALTJM", "SERIJA", "SERIJAROK", "KOMENTAR", "INTKOMENTAR", "METARIJAL",
        "NZSMATERIJAL", "X3", "Y3", "Z3", "GODINA", "PAKOVANJE", "DOBAVLJAC", "STARACENA", "CENA", "CENAPDV",
        "VRDOK", "BRDOK"};
    return fields;
}

namespace {

// The names of a field list, without blanks and empty pieces.
QStringList fieldNames(const QString& text)
{
    QStringList out;
    // Splits on ";", trims each piece and drops the empty ones, so " ROBAID ;;NAZIV" gives ROBAID
    // and NAZIV.
    for (const QString& piece : text.split(QLatin1Char(';')))
        if (!piece.trimmed().isEmpty())
            out << piece.trimmed();
    return out;
}

// Writes every name followed by ";", so a non-empty result always ends with a separator and an
// empty list gives an empty string.
QString joinFields(const QStringList& names)
{
    QString out;
    for (const QString& n : names)
        out += n + QLatin1Char(';');
    return out;
}

}  // namespace

// Compares case-insensitively, so "naziv;" names NAZIV.
bool hasField(const QString& text, const QString& field)
{
    // Whole names: "CENA" is not named by "STARACENA;".
    for (const QString& n : fieldNames(text))
        if (n.compare(field, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Rebuilds the list from its cleaned names, so blanks and empty pieces are dropped even when a
// field is removed. Example: toggling NAZIV in "ROBAID;NAZIV;" gives "ROBAID;", and toggling CENA
// in "ROBAID;" gives "ROBAID;CENA;".
FieldToggle toggleField(const QString& text, const QString& field)
{
    QStringList names = fieldNames(text);
    if (hasField(text, field)) {
        // Removes every case-insensitive match, not just the first one.
        names.removeIf([&](const QString& n) { return n.compare(field, Qt::CaseInsensitive) == 0; });
        return {joinFields(names), {}};
    }
    names << field;
    const QString result = joinFields(names);
    // Only an addition can exceed 100 characters. A refused addition hands back the original text
    // together with the error, so the caller keeps the old value.
    if (result.size() > 100)
        return {text, QStringLiteral("Duzina polja veca od 100 karaktera!\r\nSnimanje nije moguce.")};
    return {result, {}};
}

// Checks run in a fixed order and the first failure is returned; each check is skipped when a
// parameter it reads is not supplied.
std::optional<QString> checkParameters(const std::function<std::optional<QString>(const QString&)>& storedValue)
{
    // The modes are read from the stored value, so an option whose text holds
    // a digit elsewhere is not mistaken for another.
    const auto lockMode = storedValue(QStringLiteral("zabranapodatumu"));
    const auto limit = storedValue(QStringLiteral("maxdatumuilibrojdana"));
    // The lock check needs both the mode and its limit; mode 0, or any other value, skips it.
    if (lockMode && limit) {
        const QString mode = lockMode->trimmed();
        if (mode == QLatin1String("1")) {
            // Mode 1 treats the limit as a date, which must be accepted after going through
            // db::parameterValue with type "D" and then db::parameterDate.
            if (!db::parameterDate(db::parameterValue(limit->toStdString(), "D")))
                return QStringLiteral("Pogresno unet datum do kog su izmene dozvoljene!");
        } else if (mode == QLatin1String("2") || mode == QLatin1String("3")) {
            // Mode 3 reads the limit as a day of the month: a bad number
            // would silently lift the lock.
            if (!wholeNumber(*limit))
                return QStringLiteral("Pogresno unet broj dana za koji su dozvoljene izmene u nazad!");
        }
    }
    const auto printer = storedValue(QStringLiteral("print_to_fp"));
    const auto from = storedValue(QStringLiteral("putanja_do_fp_from"));
    const auto to = storedValue(QStringLiteral("putanja_do_fp_to"));
    // Lower-casing makes the path checks case-insensitive; for example, C:\FP\FROM_FP passes the
    // FROM check for mode 1.
    const QString fromPath = from ? from->toLower() : QString();
    const QString toPath = to ? to->toLower() : QString();
    const QString printerMode = printer ? printer->trimmed() : QString();
    // In printer mode 1, each path that is supplied must contain its direction's printer or
    // simulator folder name; a path that is not supplied is not checked.
    if (printerMode == QLatin1String("1")) {
        if (from && !fromPath.contains(QLatin1String("from_fp")) && !fromPath.contains(QLatin1String("from_sim")))
            return QStringLiteral("Pogresna FROM putanja za fiskalni stampac!!");
        if (to && !toPath.contains(QLatin1String("to_fp")) && !toPath.contains(QLatin1String("to_sim")))
            return QStringLiteral("Pogresna TO putanja za fiskalni stampac!!");
    }
    // Mode 2 checks only the FROM path, which must contain "fisctt".
    if (printerMode == QLatin1String("2") && from && !fromPath.contains(QLatin1String("fisctt")))
        return QStringLiteral("Pogresna FROM putanja za fiskalni stampac!!");
    const auto temp = storedValue(QStringLiteral("putanja_do_temp"));
    // A TEMP path that is blank, or that still holds "...", is refused.
    if (temp && (temp->trimmed().isEmpty() || temp->contains(QLatin1String("..."))))
        return QStringLiteral("Nije uneta putanja do TEMP direktorijuma!");
    return std::nullopt;
}

// User-scope settings path for one module's workstation values; it ends in the module number, so
// module 2 ends in "\2".
QString workstationKey(int module)
{
    return QStringLiteral("Software\\TARVO Computers\\VUZ\\praParametri\\%1").arg(module);
}

namespace {

// The module column; the number comes from code, never from input.
QString moduleColumn(int module)
{
    // Module 2 gives MODUL_2. The name is spliced into the SQL text because a column name cannot
    // be a bound parameter.
    return QStringLiteral("MODUL_%1").arg(module);
}

}  // namespace

std::vector<ParameterRow> loadParameters(db::DbContext& cx, const ParameterSelection& s)
{
    const QString column = moduleColumn(s.module);
    QString sql = QStringLiteral("SELECT NAZIV, VREDNOST, TIP, OPIS, %1 AS REDOSLED, GRUPAID FROM PARAMETRI WHERE ")
                      .arg(column);
    // Module 1 shows every row that is visible in modules 0, 1, 9, 16 or 20, while its own MODUL_1
    // column still supplies the order; any other module shows only the rows whose own column is
    // positive.
    if (s.module == 1)
        sql += QStringLiteral("(MODUL_0 > 0 OR MODUL_1 > 0 OR MODUL_9 > 0 OR MODUL_16 > 0 OR MODUL_20 > 0)");
    else
        sql += column + QStringLiteral(" > 0");
    // A company-specific group is stored with a negative id, so customer 12 selects GRUPAID -12;
    // group 0 without customerGroup means no group filter.
    if (s.customerGroup || s.group != 0)
        sql += QStringLiteral(" AND GRUPAID = :GRUPA");
    // Upper-casing the filter and comparing it against UPPER() columns makes the search
    // case-insensitive.
    const QString filter = s.filter.trimmed().toUpper();
    if (!filter.isEmpty())
        sql += QStringLiteral(" AND (UPPER(NAZIV) LIKE :F ESCAPE '\\' OR UPPER(OPIS) LIKE :F ESCAPE '\\' "
                              "OR UPPER(VREDNOST) LIKE :F ESCAPE '\\')");
    sql += QStringLiteral(" ORDER BY %1, OPIS").arg(column);

    fb::Statement st(cx.db.work().current(), sql.toStdString());
    if (s.customerGroup)
        st.set("GRUPA", std::int64_t{-s.customer});
    else if (s.group != 0)
        st.set("GRUPA", std::int64_t{s.group});
    if (!filter.isEmpty()) {
        QString escaped = filter;
        // Backslashes are doubled first, so the escapes then added for % and _ are not escaped
        // again. For example, "50%_A" becomes the pattern "%50\%\_A%", which matches those
        // characters literally anywhere in the text.
        escaped.replace(QLatin1String("\\"), QLatin1String("\\\\"))
            .replace(QLatin1String("%"), QLatin1String("\\%"))
            .replace(QLatin1String("_"), QLatin1String("\\_"));
        st.set("F", (QLatin1Char('%') + escaped + QLatin1Char('%')).toStdString());
    }
    std::vector<ParameterRow> rows;
    auto& store = platform::Settings::current();
    const QString key = workstationKey(s.module);
    st.open();
    while (st.fetch()) {
        ParameterRow r;
        r.name = qs(st.getText("NAZIV")).trimmed();
        r.databaseValue = qs(st.getText("VREDNOST"));
        // value starts as the database text; databaseValue keeps that text even when a workstation
        // value replaces value below.
        r.value = r.databaseValue;
        r.type = qs(st.getText("TIP")).trimmed();
        r.description = qs(st.getText("OPIS")).trimmed();
        // REDOSLED is the selected module's column, so order follows that module; a NULL gives
        // empty text.
        r.order = columnText(st.value("REDOSLED"));
        r.group = static_cast<int>(st.getInt("GRUPAID").value_or(0));
        // Workstation rows read their value from the user settings under this module's key. When
        // nothing is stored there yet, the database value is written there, and later loads use
        // that local copy.
        if (r.group == kWorkstationGroup) {
            const QString local = store.text(platform::SettingsScope::User, key, r.name);
            if (local.isEmpty())
                store.setValue(platform::SettingsScope::User, key, r.name, r.databaseValue);
            else
                r.value = local;
        }
        rows.push_back(std::move(r));
    }
    return rows;
}

SaveOutcome saveParameters(db::DbContext& cx, int module, const std::vector<ParameterChange>& changes)
{
    // Exposes only the changed rows, trimmed, to checkParameters; a parameter not in changes
    // yields nullopt, so its check is skipped.
    auto shown = [&](const QString& name) -> std::optional<QString> {
        for (const auto& c : changes)
            if (c.name == name)
                return c.value.trimmed();
        return std::nullopt;
    };
    if (auto failure = checkParameters(shown))
        return {false, *failure};
    // An empty order is allowed and stored as NULL; any other text must be a whole number, or
    // nothing is written.
    for (const auto& c : changes)
        if (!c.order.trimmed().isEmpty() && !wholeNumber(c.order))
            return {false, QStringLiteral("Pogresno unet redni broj parametra %1!").arg(c.name)};

    // One prepared UPDATE, keyed by name, is reused for every row; a name that has no row updates
    // nothing.
    const QString sql = QStringLiteral("UPDATE PARAMETRI SET VREDNOST = :VREDNOST, %1 = :REDOSLED WHERE NAZIV = :NAZIV")
                            .arg(moduleColumn(module));
    try {
        // All database rows go through one write scope, which is committed only after every UPDATE
        // has run. An exception skips the commit, and its message is returned.
        db::WriteScope scope(cx.db.work());
        fb::Statement st(scope.transaction(), sql.toStdString());
        for (const auto& c : changes) {
            // Workstation rows never reach PARAMETRI; they go to the settings store after the
            // commit.
            if (c.group == kWorkstationGroup)
                continue;
            const QString value = c.value.trimmed();
            // An empty value is stored as NULL, not as an empty string.
            st.set("VREDNOST", value.isEmpty() ? fb::Value{} : fb::Value{value.toStdString()});
            const auto order = wholeNumber(c.order);
            st.set("REDOSLED", order ? fb::Value{*order} : fb::Value{});
            st.set("NAZIV", c.name.toStdString());
            st.execute();
        }
        scope.commit();
    } catch (const std::exception& e) {
        return {false, QString::fromStdString(e.what())};
    }
    auto& store = platform::Settings::current();
    const QString key = workstationKey(module);
    // Runs after the commit, so when a settings write fails the database rows are already saved,
    // and the returned error names the first parameter that failed.
    for (const auto& c : changes)
        if (c.group == kWorkstationGroup &&
            !store.setValue(platform::SettingsScope::User, key, c.name, c.value.trimmed()))
            return {false, QStringLiteral("Nije uspeo upis parametra %1 u podesavanja ovog racunara.").arg(c.name)};
    return {true, {}};
}

// Only "godina" requires the user to log in again.
bool needsNewLogin(const QString& name)
{
    return name == QLatin1String("godina");
}

}  // namespace os::registers
