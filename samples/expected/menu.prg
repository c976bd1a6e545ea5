* menu.prg - main menu, lower-case keywords and tabs
set talk off
do while .t.
   clear
   @ 3,20 say "1. Customers"
   @ 4,20 say "2. Invoices"
   @ 5,20 say "0. Quit"
   mChoice = " "
   @ 7,20 say "Choice: " get mChoice
   read
   do case
      case mChoice = "1"
         do custlist
      case mChoice = "2"
         do invoice
      case mChoice = "0"
         exit
         otherwise
         ?? chr(7)
   endcase
enddo
return
