/* "Azuriranje sistemskih prava": the persons' role for the accounts of this
   installation's persons (NALOZI, kept by the installation tool and the
   persons' window), never for other accounts of the server, which may belong
   to another installation. A role already held is not granted again, and a
   grant the caller may not give fails the whole call. */
SET TERM ^ ;

CREATE OR ALTER PROCEDURE OTVORINALOGENABAZI
AS
DECLARE KORISNIK VARCHAR(31);
BEGIN
  FOR SELECT TRIM(N.KORISNIK)
        FROM NALOZI N
       WHERE UPPER(TRIM(N.KORISNIK)) <> 'SYSDBA'
         AND NOT EXISTS (SELECT 1 FROM RDB$USER_PRIVILEGES P
                          WHERE P.RDB$USER = TRIM(N.KORISNIK)
                            AND P.RDB$RELATION_NAME = 'SVA_PRAVA'
                            AND P.RDB$PRIVILEGE = 'M'
                            AND P.RDB$USER_TYPE = 8)
        INTO :KORISNIK
  DO
  BEGIN
    /* The name goes into the statement only as a quoted identifier of plain
       letters, digits and "_". */
    IF (KORISNIK SIMILAR TO '[A-Z][A-Z0-9_]*') THEN
      EXECUTE STATEMENT 'GRANT SVA_PRAVA TO USER "' || KORISNIK || '"';
  END
END^

SET TERM ; ^
