* CUSTLIST.PRG - list customers by region
SET TALK OFF
USE CUSTOMER INDEX CUSTNAME
CLEAR
@ 2,10 SAY "Customer list"
@ 4,10 SAY "Region: " GET mRegion PICTURE "!!"
READ
GO TOP
DO WHILE .NOT. EOF()
   IF REGION = mRegion
      ? NAME, CITY, BALANCE
      IF BALANCE > 1000
         ? "   ** over limit **"
      ENDIF
   ENDIF
   SKIP
ENDDO
USE
RETURN
