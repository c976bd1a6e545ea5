* REPORT.PRG - monthly report, written with lone CR line ends
PARAMETERS mMonth
USE SALES
DO CASE
   CASE mMonth < 1 .OR. mMonth > 12
      ? "Bad month"
      RETURN
   CASE mMonth = 12
      mTitle = "December (year end)"
      OTHERWISE
      mTitle = CMONTH(CTOD(STR(mMonth,2) + "/01/90"))
ENDCASE
SET PRINT ON
? mTitle
SUM AMOUNT TO mSum FOR MONTH(SDATE) = mMonth
? "Sales: ", mSum
SET PRINT OFF
RETURN
