/* Server installations: persons open this database under their own server
   accounts. What a person must write here, and may not write directly, goes
   through these procedures. */

/* A server account is the installation's prefix + the login name: up to
   the server's 31 characters. */
ALTER TABLE ZAPOSLENI ALTER COLUMN KORISNIK TYPE VARCHAR(31);

CREATE EXCEPTION OS_ODBIJENO 'Trazena akcija vam nije dozvoljena!';
CREATE EXCEPTION OS_DOGADJAJ 'Nepoznat dogadjaj!';

/* The key of reversibly stored passwords (e-mail, password parameters).
   No role may read the table; the procedure below hands the key to persons. */
CREATE TABLE OS_KLJUC (
  ID     SMALLINT NOT NULL,
  KLJUC  VARCHAR(200),
  CONSTRAINT PK_OS_KLJUC PRIMARY KEY (ID)
);

SET TERM ^ ;

CREATE PROCEDURE OS_KLJUC_SIFROVANJA
RETURNS (KLJUC VARCHAR(200))
AS
BEGIN
  KLJUC = NULL;
  SELECT KLJUC FROM OS_KLJUC WHERE ID = 1 INTO :KLJUC;
  SUSPEND;
END^

/* A person changed the initial password on the server: the stored hash of
   the initial password no longer matches, so the change is not asked again. */
CREATE PROCEDURE OS_LOZINKA_PROMENJENA
AS
BEGIN
  UPDATE ZAPMODUL SET LOZINKA = 'server'
   WHERE ZAPID IN (SELECT ZAPID FROM ZAPOSLENI WHERE UPPER(TRIM(KORISNIK)) = CURRENT_USER);
END^

/* The newest program version seen at a login. Only a longer-lived record
   is written: the client compares the versions before it calls. */
CREATE PROCEDURE OS_VERZIJA_MODULA (ID SMALLINT, NAZIV VARCHAR(60), VERZIJA VARCHAR(30))
AS
BEGIN
  IF (VERZIJA IS NULL OR NOT (VERZIJA SIMILAR TO '[0-9]{1,5}(.[0-9]{1,5}){0,3}')) THEN
    EXCEPTION OS_ODBIJENO;
  IF (EXISTS (SELECT 1 FROM MODUL M WHERE M.ID = :ID)) THEN
    UPDATE MODUL SET VERZIJA = :VERZIJA WHERE ID = :ID;
  ELSE
    INSERT INTO MODUL (ID, NAZIV, VERZIJA) VALUES (:ID, :NAZIV, :VERZIJA);
END^

/* Stale copies found at a login: the extra backup is commanded once per
   twenty minutes, whoever logs in. */
CREATE PROCEDURE OS_VANREDNI_BACKUP (ID INTEGER)
AS
BEGIN
  UPDATE ALIAS SET LAST_V_BACKUP = 'NOW'
   WHERE ID = :ID
     AND (LAST_V_BACKUP IS NULL OR LAST_V_BACKUP < DATEADD(-20 MINUTE TO CAST('NOW' AS TIMESTAMP)));
  IF (ROW_COUNT > 0) THEN
    POST_EVENT 'VB_' || ID;
END^

/* Only the events the system uses; the backup command for anyone at a
   login, the rest only by the administrators. */
ALTER PROCEDURE POST_NEW_EVENT (EVENT_NAME VARCHAR(127))
AS
BEGIN
  IF (NOT (EVENT_NAME IN ('SHUTDOWN_ALL', 'SHUTDOWN_NOMESSAGE_ALL') OR
           EVENT_NAME SIMILAR TO '(SHUTDOWN\_|SHUTDOWN\_NOMESSAGE\_|PRAVAZAP\_UPDATE\_|VB\_)[0-9]+' ESCAPE '\')) THEN
    EXCEPTION OS_DOGADJAJ;
  IF (NOT EVENT_NAME STARTING WITH 'VB_' AND CURRENT_USER <> 'SYSDBA' AND CURRENT_ROLE NOT IN ('OS_ADMIN', 'RDB$ADMIN')) THEN
    EXCEPTION OS_ODBIJENO;
  POST_EVENT EVENT_NAME;
END^

SET TERM ; ^
