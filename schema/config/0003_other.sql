/* Configuration-database tables of the product line that this program
   only names. */

/* Programs licensed to a branch office. Rows travel to the branches with
   the synchronisation list; this program never reads them. */
CREATE TABLE EKSP_LIC (
  EKSPID   SMALLINT NOT NULL,
  MODULID  SMALLINT NOT NULL,
  CONSTRAINT PK_EKSP_LIC PRIMARY KEY (EKSPID, MODULID)
);
