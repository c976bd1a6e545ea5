;;; quorvane-eglot.el --- Quorvane's language server in Emacs through Eglot  -*- lexical-binding: t -*-

;; Load it from your init file: (load "/path/to/quorvane-eglot.el").  Every
;; .prg buffer then gets `xbase-mode', is served by `quorvane --lsp' through
;; Eglot (Emacs 29's own, or the elpa-eglot package on Emacs 28), and is
;; re-indented as a run would before it is saved.  A program whose blocks do
;; not balance is saved as it is, and its stop is shown by Flymake at its
;; line.  (setq quorvane-dialect "xbase") for Clipper, Harbour or FoxPro code.
;; .prg files are read and written in the DOS code page of
;; `quorvane-coding-system' (CP437 unless set before loading, say to 'cp850
;; or 'utf-8), their line ends found as they are.

(require 'eglot)

(defvar quorvane-program "quorvane" "The Quorvane program.")
(defvar quorvane-dialect nil "The block rules: \"dbase\" or \"xbase\"; nil for the program's default.")
(defvar quorvane-coding-system 'cp437
  "The code page .prg files are read and written in; set it before loading.
DOS programs are in a code page of their own, and Eglot cannot send a
buffer read as raw bytes: without it, accented letters stop the server.")

(modify-coding-system-alist 'file "\\.[pP][rR][gG]\\'" quorvane-coding-system)

(define-derived-mode xbase-mode prog-mode "xBase"
  "Major mode for dBASE, Clipper, Harbour and FoxPro programs, served by Quorvane.")
(add-to-list 'auto-mode-alist '("\\.[pP][rR][gG]\\'" . xbase-mode))

(add-to-list 'eglot-server-programs
             `(xbase-mode . ,(lambda (&optional _interactive)
                               (append (list quorvane-program "--lsp")
                                       (when quorvane-dialect
                                         (list :initializationOptions (list :dialect quorvane-dialect)))))))

(defun quorvane-eglot--move-to-character (character)
  "Move to CHARACTER of the current line, counted as the server counts it."
  (cond ((boundp 'eglot-move-to-linepos-function) (funcall eglot-move-to-linepos-function character))
        ((boundp 'eglot-move-to-column-function) (funcall eglot-move-to-column-function character))
        (t (forward-char (min character (- (line-end-position) (point)))))))

(defun quorvane-eglot--apply-edits (edits)
  "Apply EDITS, the server's formatting edits in order, as one change.
The positions are found in one walk down the buffer and the edits made
from the last, so a save of many lines takes one pass, not one a line as
Eglot's own applying with a marker an edit would; the buffer's change
hooks (Eglot's among them) see one change, and undo takes it back at once."
  (when (> (length edits) 0)
    (let ((regions nil)
          (line 0))
      (save-excursion
        (save-restriction
          (widen)
          (goto-char (point-min))
          (let ((at (lambda (position)
                      (let ((wanted (plist-get position :line)))
                        (forward-line (- wanted line))
                        (setq line wanted)
                        (quorvane-eglot--move-to-character (plist-get position :character))
                        (point)))))
            (seq-doseq (edit edits)
              (let* ((range (plist-get edit :range))
                     (beg (funcall at (plist-get range :start)))
                     (end (funcall at (plist-get range :end))))
                (push (list beg end (plist-get edit :newText)) regions))))
          ;; regions: the last edit first.
          (let* ((first (car (last regions)))
                 (beg (nth 0 first))
                 (end (nth 1 (car regions)))
                 (grown 0)
                 (group (prepare-change-group)))
            (activate-change-group group)
            (run-hook-with-args 'before-change-functions beg end)
            (let ((inhibit-modification-hooks t))
              (dolist (region regions)
                (goto-char (nth 0 region))
                (delete-region (nth 0 region) (nth 1 region))
                (insert (nth 2 region))
                (setq grown (+ grown (- (length (nth 2 region)) (- (nth 1 region) (nth 0 region)))))))
            (run-hook-with-args 'after-change-functions beg (+ end grown) (- end beg))
            (accept-change-group group)
            (undo-amalgamate-change-group group)))))))

(defun quorvane-eglot-format ()
  "Re-indent the buffer through the server, as a run would."
  (if (and (fboundp 'eglot--current-server-or-lose) (fboundp 'eglot--TextDocumentIdentifier)
           (fboundp 'eglot--signal-textDocument/didChange))
      (let ((server (eglot--current-server-or-lose)))
        (eglot--signal-textDocument/didChange)
        (quorvane-eglot--apply-edits
         (jsonrpc-request server :textDocument/formatting
                          (list :textDocument (eglot--TextDocumentIdentifier)
                                :options (list :tabSize tab-width :insertSpaces t)))))
    (eglot-format-buffer)))

(defun quorvane-eglot-format-before-save ()
  "Re-indent the buffer through the server; on a stop it stays as it is (the server says why)."
  (condition-case err
      (quorvane-eglot-format)
    (error (message "quorvane: %s" (error-message-string err)))))

(defvar quorvane-eglot-log-events nil
  "Non-nil to keep Eglot's log of the messages with the server.
Eglot pretty-prints every message into its log, which takes seconds for
the answer of a big program; the log is left off unless this is set.")

(add-hook 'xbase-mode-hook
          (lambda ()
            (unless quorvane-eglot-log-events (setq-local eglot-events-buffer-size 0))
            (eglot-ensure)
            (add-hook 'before-save-hook #'quorvane-eglot-format-before-save nil t)))

;; The server has the text from the changes and needs no didSave, which
;; Eglot 1.9 sends with the whole text at every save.
(add-hook 'eglot-managed-mode-hook
          (lambda ()
            (when (derived-mode-p 'xbase-mode)
              (remove-hook 'after-save-hook 'eglot--signal-textDocument/didSave t))))

(provide 'quorvane-eglot)
;;; quorvane-eglot.el ends here
