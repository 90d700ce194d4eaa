/* Rows a new working database starts with. The company row (FIRMA), the
   users and their rights are added by the installation tool. */

/* Asset document kinds of this program (module 2). Numbering starts at 0;
   no goods behaviour (stock, goods card, warehouses, posting) applies to
   assets, so every flag is off. The appraisal kind's name is cut to the
   column's 30 characters. Report columns stay empty until reports are
   chosen for a kind. */

INSERT INTO VRSTADOK (VRDOK, INTERNI, NAZIVDOK, POSLEDNJI, AUTOKNJIZ, MODULID, VRSTA, VRSTAKNJIZ,
  SVIMAGACINI, BEZNULE, FLAGABLE, IO, IMAKARTICU, DUPLIRANJESTAVKI, SAMODANAS, KLJUCMENJADATUM,
  IZMENAMENJADATUM, PRNINTNO, LOGOPRINT, LOGOSTRETCH, PERIODSNIMANJA, SPECINTBROJ, DEFINISECENU,
  STAMPA_SPEC_PRO, DUPLIRANJEINTBR, MAXKOR, UVEKSREDIKART, EXP_IMP, OPSEGOD, OPSEGDO, OIDM,
  VAZIODMAH, DATUM_VUZ_NULL, IMAPPKARTICU, DOK_REFID, OBAVEZAN_KONTO, STAMPA_STORNO,
  ROBA_STAMPA_NS, RB_STAVKE, KOMENT_STAVKE, LOCK_ONLY_TO_92)
  VALUES (200, 0, 'Nabavka osnovnih sredstava', 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);

INSERT INTO VRSTADOK (VRDOK, INTERNI, NAZIVDOK, POSLEDNJI, AUTOKNJIZ, MODULID, VRSTA, VRSTAKNJIZ,
  SVIMAGACINI, BEZNULE, FLAGABLE, IO, IMAKARTICU, DUPLIRANJESTAVKI, SAMODANAS, KLJUCMENJADATUM,
  IZMENAMENJADATUM, PRNINTNO, LOGOPRINT, LOGOSTRETCH, PERIODSNIMANJA, SPECINTBROJ, DEFINISECENU,
  STAMPA_SPEC_PRO, DUPLIRANJEINTBR, MAXKOR, UVEKSREDIKART, EXP_IMP, OPSEGOD, OPSEGDO, OIDM,
  VAZIODMAH, DATUM_VUZ_NULL, IMAPPKARTICU, DOK_REFID, OBAVEZAN_KONTO, STAMPA_STORNO,
  ROBA_STAMPA_NS, RB_STAVKE, KOMENT_STAVKE, LOCK_ONLY_TO_92)
  VALUES (202, 0, 'Revalorizacija', 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);

INSERT INTO VRSTADOK (VRDOK, INTERNI, NAZIVDOK, POSLEDNJI, AUTOKNJIZ, MODULID, VRSTA, VRSTAKNJIZ,
  SVIMAGACINI, BEZNULE, FLAGABLE, IO, IMAKARTICU, DUPLIRANJESTAVKI, SAMODANAS, KLJUCMENJADATUM,
  IZMENAMENJADATUM, PRNINTNO, LOGOPRINT, LOGOSTRETCH, PERIODSNIMANJA, SPECINTBROJ, DEFINISECENU,
  STAMPA_SPEC_PRO, DUPLIRANJEINTBR, MAXKOR, UVEKSREDIKART, EXP_IMP, OPSEGOD, OPSEGDO, OIDM,
  VAZIODMAH, DATUM_VUZ_NULL, IMAPPKARTICU, DOK_REFID, OBAVEZAN_KONTO, STAMPA_STORNO,
  ROBA_STAMPA_NS, RB_STAVKE, KOMENT_STAVKE, LOCK_ONLY_TO_92)
  VALUES (203, 0, 'Rashod osnovnih sredstava', 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);

INSERT INTO VRSTADOK (VRDOK, INTERNI, NAZIVDOK, POSLEDNJI, AUTOKNJIZ, MODULID, VRSTA, VRSTAKNJIZ,
  SVIMAGACINI, BEZNULE, FLAGABLE, IO, IMAKARTICU, DUPLIRANJESTAVKI, SAMODANAS, KLJUCMENJADATUM,
  IZMENAMENJADATUM, PRNINTNO, LOGOPRINT, LOGOSTRETCH, PERIODSNIMANJA, SPECINTBROJ, DEFINISECENU,
  STAMPA_SPEC_PRO, DUPLIRANJEINTBR, MAXKOR, UVEKSREDIKART, EXP_IMP, OPSEGOD, OPSEGDO, OIDM,
  VAZIODMAH, DATUM_VUZ_NULL, IMAPPKARTICU, DOK_REFID, OBAVEZAN_KONTO, STAMPA_STORNO,
  ROBA_STAMPA_NS, RB_STAVKE, KOMENT_STAVKE, LOCK_ONLY_TO_92)
  VALUES (204, 0, 'Dodatno ulaganje', 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);

INSERT INTO VRSTADOK (VRDOK, INTERNI, NAZIVDOK, POSLEDNJI, AUTOKNJIZ, MODULID, VRSTA, VRSTAKNJIZ,
  SVIMAGACINI, BEZNULE, FLAGABLE, IO, IMAKARTICU, DUPLIRANJESTAVKI, SAMODANAS, KLJUCMENJADATUM,
  IZMENAMENJADATUM, PRNINTNO, LOGOPRINT, LOGOSTRETCH, PERIODSNIMANJA, SPECINTBROJ, DEFINISECENU,
  STAMPA_SPEC_PRO, DUPLIRANJEINTBR, MAXKOR, UVEKSREDIKART, EXP_IMP, OPSEGOD, OPSEGDO, OIDM,
  VAZIODMAH, DATUM_VUZ_NULL, IMAPPKARTICU, DOK_REFID, OBAVEZAN_KONTO, STAMPA_STORNO,
  ROBA_STAMPA_NS, RB_STAVKE, KOMENT_STAVKE, LOCK_ONLY_TO_92)
  VALUES (208, 0, 'Amortizacija', 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);

INSERT INTO VRSTADOK (VRDOK, INTERNI, NAZIVDOK, POSLEDNJI, AUTOKNJIZ, MODULID, VRSTA, VRSTAKNJIZ,
  SVIMAGACINI, BEZNULE, FLAGABLE, IO, IMAKARTICU, DUPLIRANJESTAVKI, SAMODANAS, KLJUCMENJADATUM,
  IZMENAMENJADATUM, PRNINTNO, LOGOPRINT, LOGOSTRETCH, PERIODSNIMANJA, SPECINTBROJ, DEFINISECENU,
  STAMPA_SPEC_PRO, DUPLIRANJEINTBR, MAXKOR, UVEKSREDIKART, EXP_IMP, OPSEGOD, OPSEGDO, OIDM,
  VAZIODMAH, DATUM_VUZ_NULL, IMAPPKARTICU, DOK_REFID, OBAVEZAN_KONTO, STAMPA_STORNO,
  ROBA_STAMPA_NS, RB_STAVKE, KOMENT_STAVKE, LOCK_ONLY_TO_92)
  VALUES (209, 0, 'Poreska amortizacija', 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);

INSERT INTO VRSTADOK (VRDOK, INTERNI, NAZIVDOK, POSLEDNJI, AUTOKNJIZ, MODULID, VRSTA, VRSTAKNJIZ,
  SVIMAGACINI, BEZNULE, FLAGABLE, IO, IMAKARTICU, DUPLIRANJESTAVKI, SAMODANAS, KLJUCMENJADATUM,
  IZMENAMENJADATUM, PRNINTNO, LOGOPRINT, LOGOSTRETCH, PERIODSNIMANJA, SPECINTBROJ, DEFINISECENU,
  STAMPA_SPEC_PRO, DUPLIRANJEINTBR, MAXKOR, UVEKSREDIKART, EXP_IMP, OPSEGOD, OPSEGDO, OIDM,
  VAZIODMAH, DATUM_VUZ_NULL, IMAPPKARTICU, DOK_REFID, OBAVEZAN_KONTO, STAMPA_STORNO,
  ROBA_STAMPA_NS, RB_STAVKE, KOMENT_STAVKE, LOCK_ONLY_TO_92)
  VALUES (210, 0, 'Dokument procene osn.sredstava', 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);

/* Program parameters read from this database, shown in this program's
   parameters window (MODUL_2 orders them, GRUPAID files them under the
   window's groups: 1 defaults, 2 currencies, 3 printing, 4 logging,
   6 files, 7 export/import, 14 restrictions, 15 POS terminals). Every
   default leaves its feature off. Parameters of other programs and of the
   configuration database are not seeded here. */

/* Business year of this database: the year it is created in. */
INSERT INTO PARAMETRI (NAZIV, VREDNOST, TIP, OPIS, MODUL_2, GRUPAID)
  SELECT 'godina', CAST(EXTRACT(YEAR FROM CURRENT_DATE) AS VARCHAR(4)), 'I',
         'Poslovna godina baze', 1, 1
    FROM RDB$DATABASE;
/* 0: depreciation periods in months, otherwise in days. */
INSERT INTO PARAMETRI (NAZIV, VREDNOST, TIP, OPIS, MODUL_2, GRUPAID)
  VALUES ('mesec_dan', '0', 'I', 'Period amortizacije se racuna po', 2, 1);
/* 0: the user types every inventory number. */
INSERT INTO PARAMETRI (NAZIV, VREDNOST, TIP, OPIS, MODUL_2, GRUPAID)
  VALUES ('newib', '0', 'I', 'Novi inventarski broj osnovnog sredstva', 3, 1);
/* 0: offered inventory numbers are not padded with zeros. */
INSERT INTO PARAMETRI (NAZIV, VREDNOST, TIP, OPIS, MODUL_2, GRUPAID)
  VALUES ('newib_brojnula', '0', 'I', 'Duzina inventarskog broja (dopuna nulama s leva, 0 = bez dopune)', 4, 1);
/* 0: the working date is the workstation's date; "danas" counts only with 1. */
INSERT INTO PARAMETRI (NAZIV, VREDNOST, TIP, OPIS, MODUL_2, GRUPAID)
  VALUES ('tkdanas', '0', 'I', 'Tekuci datum programa', 5, 1);
INSERT INTO PARAMETRI (NAZIV, VREDNOST, TIP, OPIS, MODUL_2, GRUPAID)
  SELECT 'danas',
         LPAD(EXTRACT(DAY FROM CURRENT_DATE), 2, '0') || '.' ||
         LPAD(EXTRACT(MONTH FROM CURRENT_DATE), 2, '0') || '.' ||
         EXTRACT(YEAR FROM CURRENT_DATE), 'D',
         'Tekuci datum kad se unosi u parametre programa', 6, 1
    FROM RDB$DATABASE;
/* 0: search in every text field. */
INSERT INTO PARAMETRI (NAZIV, VREDNOST, TIP, OPIS, MODUL_2, GRUPAID)
  VALUES ('trazi_kr', '0', 'I', 'Pretrazivanje liste', 7, 1);
/* Folder offered for files attached to e-mail and for text exports. */
INSERT INTO PARAMETRI (NAZIV, VREDNOST, TIP, OPIS, MODUL_2, GRUPAID)
  VALUES ('putanja_do_temp', '/tmp', 'T', 'Putanja do TEMP direktorijuma', 8, 6);
/* 0: documents of every date may be changed. The limit is a date for
   mode 1 and a number of days for mode 2, so it is kept as text. */
INSERT INTO PARAMETRI (NAZIV, VREDNOST, TIP, OPIS, MODUL_2, GRUPAID)
  VALUES ('zabranapodatumu', '0', 'I', 'Zabrana izmene dokumenata po datumu', 9, 14);
INSERT INTO PARAMETRI (NAZIV, VREDNOST, TIP, OPIS, MODUL_2, GRUPAID)
  VALUES ('maxdatumuilibrojdana', '0', 'T', 'Datum do kog su izmene zabranjene ili broj dana unazad', 10, 14);
INSERT INTO PARAMETRI (NAZIV, VREDNOST, TIP, OPIS, MODUL_2, GRUPAID)
  VALUES ('zabrana_except', NULL, 'T', 'Vrste dokumenata bez zabrane izmene po datumu (odvojene zarezom)', 11, 14);
/* 0: no work-time row is started at login. */
INSERT INTO PARAMETRI (NAZIV, VREDNOST, TIP, OPIS, MODUL_2, GRUPAID)
  VALUES ('log_prijava', '0', 'I', 'Radni proces koji se evidentira pri prijavi u program', 12, 4);
/* 0: no branch synchronisation. */
INSERT INTO PARAMETRI (NAZIV, VREDNOST, TIP, OPIS, MODUL_2, GRUPAID)
  VALUES ('baza_exp_imp', '0', 'I', 'Baza ucestvuje u export/import-u sa ekspoziturama', 13, 7);
/* 0: the default printer is not looked for at start-up. */
INSERT INTO PARAMETRI (NAZIV, VREDNOST, TIP, OPIS, MODUL_2, GRUPAID)
  VALUES ('def_printer_postoji', '0', 'I', 'Provera podrazumevanog stampaca pri pokretanju programa', 14, 3);
/* 0: locking a document updates no prices (a goods feature). */
INSERT INTO PARAMETRI (NAZIV, VREDNOST, TIP, OPIS, MODUL_2, GRUPAID)
  VALUES ('azurprivposcen', '0', 'I', 'Azuriranje cena pri zakljucavanju ulaznog dokumenta', 15, 1);
/* 0: no POS terminals. */
INSERT INTO PARAMETRI (NAZIV, VREDNOST, TIP, OPIS, MODUL_2, GRUPAID)
  VALUES ('pos_terminal', '0', 'I', 'Rad sa POS terminalima', 16, 15);
/* Business partners: tax and registration numbers optional, one column
   of categories, no default place or transport. */
INSERT INTO PARAMETRI (NAZIV, VREDNOST, TIP, OPIS, MODUL_2, GRUPAID)
  VALUES ('obavezan_pib', '0', 'I', 'Unos PIB-a poslovnog partnera', 17, 14);
INSERT INTO PARAMETRI (NAZIV, VREDNOST, TIP, OPIS, MODUL_2, GRUPAID)
  VALUES ('obavezan_mb', '0', 'I', 'Unos maticnog broja poslovnog partnera', 18, 14);
INSERT INTO PARAMETRI (NAZIV, VREDNOST, TIP, OPIS, MODUL_2, GRUPAID)
  VALUES ('kol_kat_pp', '0', 'I', 'Broj kolona liste kategorija partnera (0 = podrazumevano)', 19, 1);
INSERT INTO PARAMETRI (NAZIV, VREDNOST, TIP, OPIS, MODUL_2, GRUPAID)
  VALUES ('mestoid', NULL, 'T', 'Podrazumevano mesto novog poslovnog partnera', 20, 1);
INSERT INTO PARAMETRI (NAZIV, VREDNOST, TIP, OPIS, MODUL_2, GRUPAID)
  VALUES ('def_prevoz_robe', '0', 'I', 'Podrazumevani prevoz robe novog poslovnog partnera', 21, 1);
/* Home currency for partners' and the company's accounts. */
INSERT INTO PARAMETRI (NAZIV, VREDNOST, TIP, OPIS, MODUL_2, GRUPAID)
  VALUES ('robaval', 'RSD', 'T', 'Podrazumevana valuta tekucih racuna', 22, 2);
INSERT INTO PARAMETRI (NAZIV, VREDNOST, TIP, OPIS, MODUL_2, GRUPAID)
  VALUES ('valuta', 'RSD', 'T', 'Valuta racuna preuzetih iz registra NBS', 23, 2);
/* No support web service until the installation names one. */
INSERT INTO PARAMETRI (NAZIV, VREDNOST, TIP, OPIS, MODUL_2, GRUPAID)
  VALUES ('korvel_api_root', NULL, 'T', 'Adresa web servisa podrske (kursna lista i registar NBS)', 24, 1);
/* Document kinds: warehouses listed by id; warehouse 0 for new
   per-warehouse rights. */
INSERT INTO PARAMETRI (NAZIV, VREDNOST, TIP, OPIS, MODUL_2, GRUPAID)
  VALUES ('magacini_sort', '0', 'I', 'Magacini se prikazuju sortirani po', 25, 1);
INSERT INTO PARAMETRI (NAZIV, VREDNOST, TIP, OPIS, MODUL_2, GRUPAID)
  VALUES ('magacinid', '0', 'I', 'Podrazumevani magacin', 26, 1);
/* 0: the company's name is fixed (only an accounting agency renames). */
INSERT INTO PARAMETRI (NAZIV, VREDNOST, TIP, OPIS, MODUL_2, GRUPAID)
  VALUES ('agencija', '0', 'I', 'Naziv firme moze da se menja (knjigovodstvena agencija)', 27, 1);

/* Rights catalogue of this program. The flags are the defaults a person
   gets when given access to the program; "/V/" ... "/P/" in the name mark
   the letters that make sense for the object. Administration of users,
   rights, installation parameters and document kinds is refused by
   default: an administrator grants it to the few who need it. */

/* Shell and users. */
INSERT INTO PRAVA (MODULID, OBJEKATID, NAZIV, V, I, M, D, P)
  VALUES (2, -1, 'Pristup podacima izabrane baze /V/', 1, 0, 0, 0, 0);
INSERT INTO PRAVA (MODULID, OBJEKATID, NAZIV, V, I, M, D, P)
  VALUES (2, 0, 'Korisnici programa: pregled, dodavanje, izmena, ukidanje pristupa i brisanje /V/I/M/D/', 0, 0, 0, 0, 0);
INSERT INTO PRAVA (MODULID, OBJEKATID, NAZIV, V, I, M, D, P)
  VALUES (2, 1, 'Korisnici programa: izmena sopstvene lozinke /M/', 0, 0, 1, 0, 0);
INSERT INTO PRAVA (MODULID, OBJEKATID, NAZIV, V, I, M, D, P)
  VALUES (2, 2, 'Korisnici programa (lista): prebacivanje u Excel /I/', 0, 1, 0, 0, 0);
INSERT INTO PRAVA (MODULID, OBJEKATID, NAZIV, V, I, M, D, P)
  VALUES (2, 3, 'Korisnici programa (lista): prikacinjanje uz e-mail /I/', 0, 1, 0, 0, 0);
INSERT INTO PRAVA (MODULID, OBJEKATID, NAZIV, V, I, M, D, P)
  VALUES (2, 4, 'Podaci o korisniku: izmena i brisanje podataka drugog korisnika /M/D/', 0, 0, 0, 0, 0);
INSERT INTO PRAVA (MODULID, OBJEKATID, NAZIV, V, I, M, D, P)
  VALUES (2, 5, 'Podaci o korisniku: prebacivanje u Excel /I/', 0, 1, 0, 0, 0);
INSERT INTO PRAVA (MODULID, OBJEKATID, NAZIV, V, I, M, D, P)
  VALUES (2, 6, 'Podaci o korisniku: prikacinjanje uz e-mail /I/', 0, 1, 0, 0, 0);
INSERT INTO PRAVA (MODULID, OBJEKATID, NAZIV, V, I, M, D, P)
  VALUES (2, 7, 'Azuriranje sistemskih prava i otvaranje naloga na bazi /V/', 0, 0, 0, 0, 0);
INSERT INTO PRAVA (MODULID, OBJEKATID, NAZIV, V, I, M, D, P)
  VALUES (2, 100000, 'Parametri programa (parametri, firma, kursna lista, org.jedinice) /V/I/M/D/', 1, 0, 0, 0, 0);
INSERT INTO PRAVA (MODULID, OBJEKATID, NAZIV, V, I, M, D, P)
  VALUES (2, 140000, 'Podesavanje toolbar-a /M/', 0, 0, 1, 0, 0);
INSERT INTO PRAVA (MODULID, OBJEKATID, NAZIV, V, I, M, D, P)
  VALUES (2, 140001, 'Podesavanje menija /M/', 0, 0, 1, 0, 0);

/* Business partners. */
INSERT INTO PRAVA (MODULID, OBJEKATID, NAZIV, V, I, M, D, P)
  VALUES (2, 20000, 'Poslovni partner: pregled, dodavanje, izmena, brisanje /V/I/M/D/', 1, 1, 1, 1, 0);
INSERT INTO PRAVA (MODULID, OBJEKATID, NAZIV, V, I, M, D, P)
  VALUES (2, 20001, 'Poslovni partner: pregled i izmena pristupnog nivoa /V/M/', 1, 0, 1, 0, 0);
INSERT INTO PRAVA (MODULID, OBJEKATID, NAZIV, V, I, M, D, P)
  VALUES (2, 20008, 'Poslovni partner: izmena i brisanje partnera drugog referenta /M/D/', 0, 0, 1, 1, 0);
INSERT INTO PRAVA (MODULID, OBJEKATID, NAZIV, V, I, M, D, P)
  VALUES (2, 20009, 'Poslovni partner: prebacivanje u Excel /I/', 0, 1, 0, 0, 0);
INSERT INTO PRAVA (MODULID, OBJEKATID, NAZIV, V, I, M, D, P)
  VALUES (2, 20010, 'Poslovni partner: prikacinjanje uz e-mail /I/', 0, 1, 0, 0, 0);
INSERT INTO PRAVA (MODULID, OBJEKATID, NAZIV, V, I, M, D, P)
  VALUES (2, 20011, 'Poslovni partner: komentar /V/M/', 1, 0, 1, 0, 0);
INSERT INTO PRAVA (MODULID, OBJEKATID, NAZIV, V, I, M, D, P)
  VALUES (2, 20012, 'Poslovni partner: interni komentar /V/M/', 1, 0, 1, 0, 0);
INSERT INTO PRAVA (MODULID, OBJEKATID, NAZIV, V, I, M, D, P)
  VALUES (2, 20013, 'Poslovni partner: privatni komentar /V/M/', 1, 0, 1, 0, 0);
INSERT INTO PRAVA (MODULID, OBJEKATID, NAZIV, V, I, M, D, P)
  VALUES (2, 20015, 'Poslovni partner: izmena PIB-a /M/', 0, 0, 1, 0, 0);
INSERT INTO PRAVA (MODULID, OBJEKATID, NAZIV, V, I, M, D, P)
  VALUES (2, 20021, 'Poslovni partner: izmena nadredjenog partnera (Pripada) /M/', 0, 0, 1, 0, 0);

/* Document kinds. */
INSERT INTO PRAVA (MODULID, OBJEKATID, NAZIV, V, I, M, D, P)
  VALUES (2, 150000, 'Podaci o vrsti dokumenta: pregled, dodavanje, izmena, brisanje /V/I/M/D/', 1, 0, 0, 0, 0);
INSERT INTO PRAVA (MODULID, OBJEKATID, NAZIV, V, I, M, D, P)
  VALUES (2, 150008, 'Podaci o vrsti dokumenta: izmena i brisanje tudjeg objekta /M/D/', 0, 0, 0, 0, 0);
INSERT INTO PRAVA (MODULID, OBJEKATID, NAZIV, V, I, M, D, P)
  VALUES (2, 150009, 'Podaci o vrsti dokumenta: prebacivanje u Excel /I/', 0, 1, 0, 0, 0);
INSERT INTO PRAVA (MODULID, OBJEKATID, NAZIV, V, I, M, D, P)
  VALUES (2, 150010, 'Podaci o vrsti dokumenta: prikacinjanje uz e-mail /I/', 0, 1, 0, 0, 0);
INSERT INTO PRAVA (MODULID, OBJEKATID, NAZIV, V, I, M, D, P)
  VALUES (2, 89500, 'Podaci o vrsti dokumenta: promena redosleda POPDV stavki /M/', 0, 0, 1, 0, 0);

/* Asset documents, per kind K: 80000 + K the documents themselves, and
   the derived objects 80100 ... 83000 + K for single actions. */
/* [200] Nabavka osnovnih sredstava */
INSERT INTO PRAVA (MODULID, OBJEKATID, NAZIV, V, I, M, D, P)
  VALUES (2, 80200, 'Dokument [200] - Nabavka osnovnih sredstava: pregled, novi, izmena, brisanje, stampa /V/I/M/D/P/', 1, 1, 1, 1, 1);
INSERT INTO PRAVA (MODULID, OBJEKATID, NAZIV, V, I, M, D, P)
  VALUES (2, 80300, 'Dokument [200] - Nabavka osnovnih sredstava: storniranje dokumenta /M/', 0, 0, 1, 0, 0);
INSERT INTO PRAVA (MODULID, OBJEKATID, NAZIV, V, I, M, D, P)
  VALUES (2, 80400, 'Dokument [200] - Nabavka osnovnih sredstava: izmena tudjeg dokumenta /M/', 0, 0, 1, 0, 0);
INSERT INTO PRAVA (MODULID, OBJEKATID, NAZIV, V, I, M, D, P)
  VALUES (2, 80600, 'Dokument [200] - Nabavka osnovnih sredstava: informacije o dokumentu /V/', 1, 0, 0, 0, 0);
INSERT INTO PRAVA (MODULID, OBJEKATID, NAZIV, V, I, M, D, P)
  VALUES (2, 80700, 'Dokument [200] - Nabavka osnovnih sredstava: zakljucavanje dokumenta /M/', 0, 0, 1, 0, 0);
INSERT INTO PRAVA (MODULID, OBJEKATID, NAZIV, V, I, M, D, P)
  VALUES (2, 80800, 'Dokument [200] - Nabavka osnovnih sredstava: otkljucavanje dokumenta /M/', 0, 0, 1, 0, 0);
INSERT INTO PRAVA (MODULID, OBJEKATID, NAZIV, V, I, M, D, P)
  VALUES (2, 81100, 'Dokument [200] - Nabavka osnovnih sredstava: izmena datuma dokumenta /M/', 0, 0, 1, 0, 0);
INSERT INTO PRAVA (MODULID, OBJEKATID, NAZIV, V, I, M, D, P)
  VALUES (2, 81800, 'Dokument [200] - Nabavka osnovnih sredstava: stampa nezakljucanog dokumenta /P/', 0, 0, 0, 0, 1);
INSERT INTO PRAVA (MODULID, OBJEKATID, NAZIV, V, I, M, D, P)
  VALUES (2, 82700, 'Dokument [200] - Nabavka osnovnih sredstava: prebacivanje u Excel /I/', 0, 1, 0, 0, 0);
INSERT INTO PRAVA (MODULID, OBJEKATID, NAZIV, V, I, M, D, P)
  VALUES (2, 82800, 'Dokument [200] - Nabavka osnovnih sredstava: prikacinjanje uz e-mail /I/', 0, 1, 0, 0, 0);
INSERT INTO PRAVA (MODULID, OBJEKATID, NAZIV, V, I, M, D, P)
  VALUES (2, 83200, 'Dokument [200] - Nabavka osnovnih sredstava: pomeranje kroz dokumente i pretrazivanje /V/', 1, 0, 0, 0, 0);
/* [202] Revalorizacija */
INSERT INTO PRAVA (MODULID, OBJEKATID, NAZIV, V, I, M, D, P)
  VALUES (2, 80202, 'Dokument [202] - Revalorizacija: pregled, novi, izmena, brisanje, stampa /V/I/M/D/P/', 1, 1, 1, 1, 1);
INSERT INTO PRAVA (MODULID, OBJEKATID, NAZIV, V, I, M, D, P)
  VALUES (2, 80302, 'Dokument [202] - Revalorizacija: storniranje dokumenta /M/', 0, 0, 1, 0, 0);
INSERT INTO PRAVA (MODULID, OBJEKATID, NAZIV, V, I, M, D, P)
  VALUES (2, 80402, 'Dokument [202] - Revalorizacija: izmena tudjeg dokumenta /M/', 0, 0, 1, 0, 0);
INSERT INTO PRAVA (MODULID, OBJEKATID, NAZIV, V, I, M, D, P)
  VALUES (2, 80602, 'Dokument [202] - Revalorizacija: informacije o dokumentu /V/', 1, 0, 0, 0, 0);
INSERT INTO PRAVA (MODULID, OBJEKATID, NAZIV, V, I, M, D, P)
  VALUES (2, 80702, 'Dokument [202] - Revalorizacija: zakljucavanje dokumenta /M/', 0, 0, 1, 0, 0);
INSERT INTO PRAVA (MODULID, OBJEKATID, NAZIV, V, I, M, D, P)
  VALUES (2, 80802, 'Dokument [202] - Revalorizacija: otkljucavanje dokumenta /M/', 0, 0, 1, 0, 0);
INSERT INTO PRAVA (MODULID, OBJEKATID, NAZIV, V, I, M, D, P)
  VALUES (2, 81102, 'Dokument [202] - Revalorizacija: izmena datuma dokumenta /M/', 0, 0, 1, 0, 0);
INSERT INTO PRAVA (MODULID, OBJEKATID, NAZIV, V, I, M, D, P)
  VALUES (2, 81802, 'Dokument [202] - Revalorizacija: stampa nezakljucanog dokumenta /P/', 0, 0, 0, 0, 1);
INSERT INTO PRAVA (MODULID, OBJEKATID, NAZIV, V, I, M, D, P)
  VALUES (2, 82702, 'Dokument [202] - Revalorizacija: prebacivanje u Excel /I/', 0, 1, 0, 0, 0);
INSERT INTO PRAVA (MODULID, OBJEKATID, NAZIV, V, I, M, D, P)
  VALUES (2, 82802, 'Dokument [202] - Revalorizacija: prikacinjanje uz e-mail /I/', 0, 1, 0, 0, 0);
INSERT INTO PRAVA (MODULID, OBJEKATID, NAZIV, V, I, M, D, P)
  VALUES (2, 83202, 'Dokument [202] - Revalorizacija: pomeranje kroz dokumente i pretrazivanje /V/', 1, 0, 0, 0, 0);
/* [203] Rashod osnovnih sredstava */
INSERT INTO PRAVA (MODULID, OBJEKATID, NAZIV, V, I, M, D, P)
  VALUES (2, 80203, 'Dokument [203] - Rashod osnovnih sredstava: pregled, novi, izmena, brisanje, stampa /V/I/M/D/P/', 1, 1, 1, 1, 1);
INSERT INTO PRAVA (MODULID, OBJEKATID, NAZIV, V, I, M, D, P)
  VALUES (2, 80303, 'Dokument [203] - Rashod osnovnih sredstava: storniranje dokumenta /M/', 0, 0, 1, 0, 0);
INSERT INTO PRAVA (MODULID, OBJEKATID, NAZIV, V, I, M, D, P)
  VALUES (2, 80403, 'Dokument [203] - Rashod osnovnih sredstava: izmena tudjeg dokumenta /M/', 0, 0, 1, 0, 0);
INSERT INTO PRAVA (MODULID, OBJEKATID, NAZIV, V, I, M, D, P)
  VALUES (2, 80603, 'Dokument [203] - Rashod osnovnih sredstava: informacije o dokumentu /V/', 1, 0, 0, 0, 0);
INSERT INTO PRAVA (MODULID, OBJEKATID, NAZIV, V, I, M, D, P)
  VALUES (2, 80703, 'Dokument [203] - Rashod osnovnih sredstava: zakljucavanje dokumenta /M/', 0, 0, 1, 0, 0);
INSERT INTO PRAVA (MODULID, OBJEKATID, NAZIV, V, I, M, D, P)
  VALUES (2, 80803, 'Dokument [203] - Rashod osnovnih sredstava: otkljucavanje dokumenta /M/', 0, 0, 1, 0, 0);
INSERT INTO PRAVA (MODULID, OBJEKATID, NAZIV, V, I, M, D, P)
  VALUES (2, 81103, 'Dokument [203] - Rashod osnovnih sredstava: izmena datuma dokumenta /M/', 0, 0, 1, 0, 0);
INSERT INTO PRAVA (MODULID, OBJEKATID, NAZIV, V, I, M, D, P)
  VALUES (2, 81803, 'Dokument [203] - Rashod osnovnih sredstava: stampa nezakljucanog dokumenta /P/', 0, 0, 0, 0, 1);
INSERT INTO PRAVA (MODULID, OBJEKATID, NAZIV, V, I, M, D, P)
  VALUES (2, 82703, 'Dokument [203] - Rashod osnovnih sredstava: prebacivanje u Excel /I/', 0, 1, 0, 0, 0);
INSERT INTO PRAVA (MODULID, OBJEKATID, NAZIV, V, I, M, D, P)
  VALUES (2, 82803, 'Dokument [203] - Rashod osnovnih sredstava: prikacinjanje uz e-mail /I/', 0, 1, 0, 0, 0);
INSERT INTO PRAVA (MODULID, OBJEKATID, NAZIV, V, I, M, D, P)
  VALUES (2, 83203, 'Dokument [203] - Rashod osnovnih sredstava: pomeranje kroz dokumente i pretrazivanje /V/', 1, 0, 0, 0, 0);
/* [204] Dodatno ulaganje */
INSERT INTO PRAVA (MODULID, OBJEKATID, NAZIV, V, I, M, D, P)
  VALUES (2, 80204, 'Dokument [204] - Dodatno ulaganje: pregled, novi, izmena, brisanje, stampa /V/I/M/D/P/', 1, 1, 1, 1, 1);
INSERT INTO PRAVA (MODULID, OBJEKATID, NAZIV, V, I, M, D, P)
  VALUES (2, 80304, 'Dokument [204] - Dodatno ulaganje: storniranje dokumenta /M/', 0, 0, 1, 0, 0);
INSERT INTO PRAVA (MODULID, OBJEKATID, NAZIV, V, I, M, D, P)
  VALUES (2, 80404, 'Dokument [204] - Dodatno ulaganje: izmena tudjeg dokumenta /M/', 0, 0, 1, 0, 0);
INSERT INTO PRAVA (MODULID, OBJEKATID, NAZIV, V, I, M, D, P)
  VALUES (2, 80604, 'Dokument [204] - Dodatno ulaganje: informacije o dokumentu /V/', 1, 0, 0, 0, 0);
INSERT INTO PRAVA (MODULID, OBJEKATID, NAZIV, V, I, M, D, P)
  VALUES (2, 80704, 'Dokument [204] - Dodatno ulaganje: zakljucavanje dokumenta /M/', 0, 0, 1, 0, 0);
INSERT INTO PRAVA (MODULID, OBJEKATID, NAZIV, V, I, M, D, P)
  VALUES (2, 80804, 'Dokument [204] - Dodatno ulaganje: otkljucavanje dokumenta /M/', 0, 0, 1, 0, 0);
INSERT INTO PRAVA (MODULID, OBJEKATID, NAZIV, V, I, M, D, P)
  VALUES (2, 81104, 'Dokument [204] - Dodatno ulaganje: izmena datuma dokumenta /M/', 0, 0, 1, 0, 0);
INSERT INTO PRAVA (MODULID, OBJEKATID, NAZIV, V, I, M, D, P)
  VALUES (2, 81804, 'Dokument [204] - Dodatno ulaganje: stampa nezakljucanog dokumenta /P/', 0, 0, 0, 0, 1);
INSERT INTO PRAVA (MODULID, OBJEKATID, NAZIV, V, I, M, D, P)
  VALUES (2, 82704, 'Dokument [204] - Dodatno ulaganje: prebacivanje u Excel /I/', 0, 1, 0, 0, 0);
INSERT INTO PRAVA (MODULID, OBJEKATID, NAZIV, V, I, M, D, P)
  VALUES (2, 82804, 'Dokument [204] - Dodatno ulaganje: prikacinjanje uz e-mail /I/', 0, 1, 0, 0, 0);
INSERT INTO PRAVA (MODULID, OBJEKATID, NAZIV, V, I, M, D, P)
  VALUES (2, 83204, 'Dokument [204] - Dodatno ulaganje: pomeranje kroz dokumente i pretrazivanje /V/', 1, 0, 0, 0, 0);
/* [208] Amortizacija */
INSERT INTO PRAVA (MODULID, OBJEKATID, NAZIV, V, I, M, D, P)
  VALUES (2, 80208, 'Dokument [208] - Amortizacija: pregled, novi, izmena, brisanje, stampa /V/I/M/D/P/', 1, 1, 1, 1, 1);
INSERT INTO PRAVA (MODULID, OBJEKATID, NAZIV, V, I, M, D, P)
  VALUES (2, 80308, 'Dokument [208] - Amortizacija: storniranje dokumenta /M/', 0, 0, 1, 0, 0);
INSERT INTO PRAVA (MODULID, OBJEKATID, NAZIV, V, I, M, D, P)
  VALUES (2, 80408, 'Dokument [208] - Amortizacija: izmena tudjeg dokumenta /M/', 0, 0, 1, 0, 0);
INSERT INTO PRAVA (MODULID, OBJEKATID, NAZIV, V, I, M, D, P)
  VALUES (2, 80608, 'Dokument [208] - Amortizacija: informacije o dokumentu /V/', 1, 0, 0, 0, 0);
INSERT INTO PRAVA (MODULID, OBJEKATID, NAZIV, V, I, M, D, P)
  VALUES (2, 80708, 'Dokument [208] - Amortizacija: zakljucavanje dokumenta /M/', 0, 0, 1, 0, 0);
INSERT INTO PRAVA (MODULID, OBJEKATID, NAZIV, V, I, M, D, P)
  VALUES (2, 80808, 'Dokument [208] - Amortizacija: otkljucavanje dokumenta /M/', 0, 0, 1, 0, 0);
INSERT INTO PRAVA (MODULID, OBJEKATID, NAZIV, V, I, M, D, P)
  VALUES (2, 81108, 'Dokument [208] - Amortizacija: izmena datuma dokumenta /M/', 0, 0, 1, 0, 0);
INSERT INTO PRAVA (MODULID, OBJEKATID, NAZIV, V, I, M, D, P)
  VALUES (2, 81808, 'Dokument [208] - Amortizacija: stampa nezakljucanog dokumenta /P/', 0, 0, 0, 0, 1);
INSERT INTO PRAVA (MODULID, OBJEKATID, NAZIV, V, I, M, D, P)
  VALUES (2, 82708, 'Dokument [208] - Amortizacija: prebacivanje u Excel /I/', 0, 1, 0, 0, 0);
INSERT INTO PRAVA (MODULID, OBJEKATID, NAZIV, V, I, M, D, P)
  VALUES (2, 82808, 'Dokument [208] - Amortizacija: prikacinjanje uz e-mail /I/', 0, 1, 0, 0, 0);
INSERT INTO PRAVA (MODULID, OBJEKATID, NAZIV, V, I, M, D, P)
  VALUES (2, 83208, 'Dokument [208] - Amortizacija: pomeranje kroz dokumente i pretrazivanje /V/', 1, 0, 0, 0, 0);
/* [209] Poreska amortizacija */
INSERT INTO PRAVA (MODULID, OBJEKATID, NAZIV, V, I, M, D, P)
  VALUES (2, 80209, 'Dokument [209] - Poreska amortizacija: pregled, novi, izmena, brisanje, stampa /V/I/M/D/P/', 1, 1, 1, 1, 1);
INSERT INTO PRAVA (MODULID, OBJEKATID, NAZIV, V, I, M, D, P)
  VALUES (2, 80309, 'Dokument [209] - Poreska amortizacija: storniranje dokumenta /M/', 0, 0, 1, 0, 0);
INSERT INTO PRAVA (MODULID, OBJEKATID, NAZIV, V, I, M, D, P)
  VALUES (2, 80409, 'Dokument [209] - Poreska amortizacija: izmena tudjeg dokumenta /M/', 0, 0, 1, 0, 0);
INSERT INTO PRAVA (MODULID, OBJEKATID, NAZIV, V, I, M, D, P)
  VALUES (2, 80609, 'Dokument [209] - Poreska amortizacija: informacije o dokumentu /V/', 1, 0, 0, 0, 0);
INSERT INTO PRAVA (MODULID, OBJEKATID, NAZIV, V, I, M, D, P)
  VALUES (2, 80709, 'Dokument [209] - Poreska amortizacija: zakljucavanje dokumenta /M/', 0, 0, 1, 0, 0);
INSERT INTO PRAVA (MODULID, OBJEKATID, NAZIV, V, I, M, D, P)
  VALUES (2, 80809, 'Dokument [209] - Poreska amortizacija: otkljucavanje dokumenta /M/', 0, 0, 1, 0, 0);
INSERT INTO PRAVA (MODULID, OBJEKATID, NAZIV, V, I, M, D, P)
  VALUES (2, 81109, 'Dokument [209] - Poreska amortizacija: izmena datuma dokumenta /M/', 0, 0, 1, 0, 0);
INSERT INTO PRAVA (MODULID, OBJEKATID, NAZIV, V, I, M, D, P)
  VALUES (2, 81809, 'Dokument [209] - Poreska amortizacija: stampa nezakljucanog dokumenta /P/', 0, 0, 0, 0, 1);
INSERT INTO PRAVA (MODULID, OBJEKATID, NAZIV, V, I, M, D, P)
  VALUES (2, 82709, 'Dokument [209] - Poreska amortizacija: prebacivanje u Excel /I/', 0, 1, 0, 0, 0);
INSERT INTO PRAVA (MODULID, OBJEKATID, NAZIV, V, I, M, D, P)
  VALUES (2, 82809, 'Dokument [209] - Poreska amortizacija: prikacinjanje uz e-mail /I/', 0, 1, 0, 0, 0);
INSERT INTO PRAVA (MODULID, OBJEKATID, NAZIV, V, I, M, D, P)
  VALUES (2, 83209, 'Dokument [209] - Poreska amortizacija: pomeranje kroz dokumente i pretrazivanje /V/', 1, 0, 0, 0, 0);
/* [210] Dokument procene osn.sredstava */
INSERT INTO PRAVA (MODULID, OBJEKATID, NAZIV, V, I, M, D, P)
  VALUES (2, 80210, 'Dokument [210] - Dokument procene osn.sredstava: pregled, novi, izmena, brisanje, stampa /V/I/M/D/P/', 1, 1, 1, 1, 1);
INSERT INTO PRAVA (MODULID, OBJEKATID, NAZIV, V, I, M, D, P)
  VALUES (2, 80310, 'Dokument [210] - Dokument procene osn.sredstava: storniranje dokumenta /M/', 0, 0, 1, 0, 0);
INSERT INTO PRAVA (MODULID, OBJEKATID, NAZIV, V, I, M, D, P)
  VALUES (2, 80410, 'Dokument [210] - Dokument procene osn.sredstava: izmena tudjeg dokumenta /M/', 0, 0, 1, 0, 0);
INSERT INTO PRAVA (MODULID, OBJEKATID, NAZIV, V, I, M, D, P)
  VALUES (2, 80610, 'Dokument [210] - Dokument procene osn.sredstava: informacije o dokumentu /V/', 1, 0, 0, 0, 0);
INSERT INTO PRAVA (MODULID, OBJEKATID, NAZIV, V, I, M, D, P)
  VALUES (2, 80710, 'Dokument [210] - Dokument procene osn.sredstava: zakljucavanje dokumenta /M/', 0, 0, 1, 0, 0);
INSERT INTO PRAVA (MODULID, OBJEKATID, NAZIV, V, I, M, D, P)
  VALUES (2, 80810, 'Dokument [210] - Dokument procene osn.sredstava: otkljucavanje dokumenta /M/', 0, 0, 1, 0, 0);
INSERT INTO PRAVA (MODULID, OBJEKATID, NAZIV, V, I, M, D, P)
  VALUES (2, 81110, 'Dokument [210] - Dokument procene osn.sredstava: izmena datuma dokumenta /M/', 0, 0, 1, 0, 0);
INSERT INTO PRAVA (MODULID, OBJEKATID, NAZIV, V, I, M, D, P)
  VALUES (2, 81810, 'Dokument [210] - Dokument procene osn.sredstava: stampa nezakljucanog dokumenta /P/', 0, 0, 0, 0, 1);
INSERT INTO PRAVA (MODULID, OBJEKATID, NAZIV, V, I, M, D, P)
  VALUES (2, 82710, 'Dokument [210] - Dokument procene osn.sredstava: prebacivanje u Excel /I/', 0, 1, 0, 0, 0);
INSERT INTO PRAVA (MODULID, OBJEKATID, NAZIV, V, I, M, D, P)
  VALUES (2, 82810, 'Dokument [210] - Dokument procene osn.sredstava: prikacinjanje uz e-mail /I/', 0, 1, 0, 0, 0);
INSERT INTO PRAVA (MODULID, OBJEKATID, NAZIV, V, I, M, D, P)
  VALUES (2, 83210, 'Dokument [210] - Dokument procene osn.sredstava: pomeranje kroz dokumente i pretrazivanje /V/', 1, 0, 0, 0, 0);

/* Counters of new keys; none reserves a range for a branch. */
INSERT INTO POSLEDNJI (NAZIV, ID, OPSEGOD, OPSEGDO) VALUES ('ppid', 0, 0, 0);
INSERT INTO POSLEDNJI (NAZIV, ID, OPSEGOD, OPSEGDO) VALUES ('bankaid', 0, 0, 0);
INSERT INTO POSLEDNJI (NAZIV, ID, OPSEGOD, OPSEGDO) VALUES ('vdkid', 0, 0, 0);
INSERT INTO POSLEDNJI (NAZIV, ID, OPSEGOD, OPSEGDO) VALUES ('evid', 0, 0, 0);
INSERT INTO POSLEDNJI (NAZIV, ID, OPSEGOD, OPSEGDO) VALUES ('zapid', 0, 0, 0);
INSERT INTO POSLEDNJI (NAZIV, ID, OPSEGOD, OPSEGDO) VALUES ('podgrupaid', 0, 0, 0);

/* Countries under the same numbers as the company's country choice. */
INSERT INTO ZEMLJA (DRZAVAID, NAZIV) VALUES (0, 'Srbija');
INSERT INTO ZEMLJA (DRZAVAID, NAZIV) VALUES (1, 'Crna Gora');
INSERT INTO ZEMLJA (DRZAVAID, NAZIV) VALUES (2, 'Bosna i Hercegovina');
INSERT INTO ZEMLJA (DRZAVAID, NAZIV) VALUES (3, 'Hrvatska');
INSERT INTO ZEMLJA (DRZAVAID, NAZIV) VALUES (4, 'Makedonija');

/* The home currency, named by the currency parameters above; it belongs
   to no branch. */
INSERT INTO KURSNALISTA (VALUTA, NAZIV, JEDODNOSA, KURS, KURSZAUVOZ, EKSPID)
  VALUES ('RSD', 'Srpski dinar', 1, 1, 1, 0);
