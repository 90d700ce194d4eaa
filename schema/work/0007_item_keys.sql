/* Keys of new card items. Several people adding items at once each take a
   number of their own; the client moves it past MAX(OSKARTID) when rows were
   written with keys of their own (imports, older clients). */
CREATE SEQUENCE GEN_OSKARTID;
