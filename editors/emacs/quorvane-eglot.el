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

(defun quorvane-eglot-format-before-save ()
  "Re-indent the buffer through the server; on a stop, say so and save it as it is."
  (condition-case err
      (eglot-format-buffer)
    (error (message "quorvane: %s" (error-message-string err)))))

(add-hook 'xbase-mode-hook
          (lambda ()
            (eglot-ensure)
            (add-hook 'before-save-hook #'quorvane-eglot-format-before-save nil t)))

(provide 'quorvane-eglot)
;;; quorvane-eglot.el ends here
