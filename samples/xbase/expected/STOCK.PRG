/*
* STOCK.PRG - stock list in Clipper 5 style
*/
#include "inkey.ch"

FUNCTION Main()
   LOCAL nKey := 0, aItems := {}, i
   FIELD Code, Qty
   USE Stock NEW
   WHILE !Eof()
      AAdd( aItems, { Code, Qty } )
      SKIP
   ENDDO
   FOR i := 1 TO Len( aItems )
      IF aItems[i][2] < 10
         ? aItems[i][1], "low";
            , aItems[i][2]
      ELSEIF aItems[i][2] > 100
         ? aItems[i][1], "high"
      ELSE
         ? aItems[i][1]
      ENDIF
   NEXT
   DO CASE
      // what the user asked for
      CASE nKey == K_ESC
         RETURN NIL
      OTHERWISE
         ShowTotal( aItems )
   ENDCASE
   BEGIN SEQUENCE
      Report()
   RECOVER
      ? "Report failed"
   END SEQUENCE
   TEXT
  Stock list done.
     @ Press any key.
   ENDTEXT
   RETURN NIL
   
STATIC FUNCTION ShowTotal( aItems )
   LOCAL nTotal := 0
   AEval( aItems, {|a| nTotal += a[2] } )
   @ 10, 5 SAY "Total:" + Str( nTotal )
   RETURN nTotal
