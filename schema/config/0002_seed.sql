/* Rows every installation starts with. Users, aliases, customers and the
   installation's customer number are added by the installation tool. */

/* Programs. Official file paths (FAJL) depend on the installation and are
   set by the tool. */
INSERT INTO MODUL (ID, NAZIV, VERZIJA, FAJL) VALUES (2, 'osnovna-sredstva', '1.0.0.1', NULL);
/* The shared library is never logged in with, so it records no version. */
INSERT INTO MODUL (ID, NAZIV, VERZIJA, FAJL) VALUES (98, 'Tarvo.dll', NULL, NULL);
/* Release shown in the about box. */
INSERT INTO MODUL (ID, NAZIV, VERZIJA, FAJL) VALUES (99, 'Tarvo', '1.0.0.1', NULL);

/* Shortcuts of the two hidden alias lists. The built-in Ctrl+Alt+T is
   taken by the desktop on many systems (it opens a terminal). */
INSERT INTO CONFIG (ID, VREDNOST) VALUES ('T', 'Ctrl+Shift+T');
INSERT INTO CONFIG (ID, VREDNOST) VALUES ('O', 'Ctrl+Shift+O');

/* Version server on this machine, on its usual port. */
INSERT INTO PARAMETRI (NAZIV, VREDNOST, TIP, OPIS)
  VALUES ('infoserver_addr', '127.0.0.1:35555', 'T', 'Adresa servera verzija (host ili host:port)');
/* Off until a backup service is set up for the installation. */
INSERT INTO PARAMETRI (NAZIV, VREDNOST, TIP, OPIS)
  VALUES ('auto_backup', '0', 'I', 'Automatsko kopiranje baza ukljuceno (1) ili ne (0)');
INSERT INTO PARAMETRI (NAZIV, VREDNOST, TIP, OPIS)
  VALUES ('van_bkp_min', '30', 'I', 'Broj minuta posle vanrednog backup-a posle kojih se dize uzbuna');
/* No error-log service until the installation names one. */
INSERT INTO PARAMETRI (NAZIV, VREDNOST, TIP, OPIS)
  VALUES ('autoupd_file_url', NULL, 'T', 'Adresa fajla za azuriranje (iz nje se izvodi adresa loga gresaka)');
