* ORDERS.PRG - order entry, as real programs are written:
* blank lines and comments between DO CASE and its first CASE.
NOTE  Written for dBASE III PLUS
SET TALK OFF
USE ORDERS INDEX ORDNO
DO WHILE .NOT. EOF()
   && one order at a time
   DO CASE

      * open orders first
   CASE STATUS = "O"
mTotal = mTotal + AMOUNT
   CASE STATUS = "C"

note closed orders are only counted
mClosed = mClosed + 1
   OTHERWISE
@ROW()+1,0 SAY "Unknown status: " + STATUS
   ENDCASE
   IF AMOUNT > 1000
      DO BIGORDER
   ENDIF
   SKIP
ENDDO
? "Open total:", mTotal
RETURN
