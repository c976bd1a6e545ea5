* Invoice.Prg - print open invoices
USE INVOICE
STORE 0 TO mTotal
DO WHILE .NOT. EOF()
   IF PAID
      SKIP
      LOOP
   Else
      mTotal = mTotal + AMOUNT
   EndIf
   ? INVNO, CUSTNO, AMOUNT
   SKIP
EndDo
@ 20,10 SAY "Total: "
@ 20,18 SAY mTotal PICTURE "999,999.99"
RETURN
