;;; quorvane.el --- re-indent .prg buffers with Quorvane before they are saved  -*- lexical-binding: t -*-

;; Load it from your init file: (load "/path/to/quorvane.el").  Every buffer
;; visiting a .prg file then goes through `quorvane --unix -' before it is
;; saved (the buffer goes with LF line ends, which only --unix reads as such);
;; on a stop the buffer stays as it was and the stop is shown.
;; (setq quorvane-arguments '("--unix" "--dialect" "xbase" "-")) for Clipper code.
;; The buffer's file is named with --stdin-filename, so that its .editorconfig
;; files give the layout a run would give it.

(defvar quorvane-program "quorvane" "The Quorvane program.")
(defvar quorvane-arguments '("--unix" "-") "Its arguments: the filter, and options before it.")

(defun quorvane--arguments ()
  "The arguments, with the buffer's file named before the final \"-\"."
  (if (and buffer-file-name (equal (car (last quorvane-arguments)) "-"))
      (append (butlast quorvane-arguments)
              (list "--stdin-filename" (expand-file-name buffer-file-name) "-"))
    quorvane-arguments))

(defun quorvane-format-buffer ()
  "Re-indent the buffer with Quorvane; keep it as it was when the program stops."
  (interactive)
  (let ((output (generate-new-buffer " *quorvane*"))
        (errors (make-temp-file "quorvane"))
        ;; The text as the buffer holds it, LF at each line's end, both ways:
        ;; the filter gives LF back for LF, and saving restores the file's own ends.
        (coding-system-for-write 'utf-8-unix)
        (coding-system-for-read 'utf-8-unix))
    (unwind-protect
        (let ((status (apply #'call-process-region (point-min) (point-max) quorvane-program
                             nil (list output errors) nil (quorvane--arguments))))
          (if (eq status 0)
              (replace-buffer-contents output)
            (message "%s" (with-temp-buffer
                            (insert-file-contents errors)
                            (string-trim (buffer-string))))))
      (kill-buffer output)
      (delete-file errors))))

(defun quorvane--before-save ()
  (when (and buffer-file-name (string-match-p "\\.prg\\'" (downcase buffer-file-name)))
    (quorvane-format-buffer)))

(add-hook 'before-save-hook #'quorvane--before-save)

(provide 'quorvane)
;;; quorvane.el ends here
