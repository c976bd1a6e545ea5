;;; emacs_eglot_driver.el --- drives the Eglot recipe in batch for emacs_eglot.sh  -*- lexical-binding: t -*-
;; Opens each file, connects as the command loop would (`eglot-ensure' waits
;; for a command), saves it; writes what Flymake showed of BAD.PRG into
;; result.txt.

(defun quorvane-test-wait (predicate)
  (let ((tries 0))
    (while (and (not (funcall predicate)) (< tries 200))
      (accept-process-output nil 0.05)
      (setq tries (1+ tries)))
    (funcall predicate)))

(defun quorvane-test-open (file)
  (find-file file)
  (run-hooks 'post-command-hook)
  (quorvane-test-wait (lambda () (and (eglot-current-server) eglot--managed-mode))))

(defvar quorvane-test-shown nil "What the server's messages showed (window/showMessage).")
(advice-add 'eglot--message :before
            (lambda (format &rest arguments)
              (push (concat "shown " (apply #'format format arguments)) quorvane-test-shown)))

(let ((lines nil))
  (dolist (file '("CUSTLIST.PRG" "ORDERS.PRG" "CR.PRG" "CRINLF.PRG" "MIXED.PRG" "CP437.PRG"))
    (unless (quorvane-test-open file) (push (concat file ": no server") lines))
    (set-buffer-modified-p t)
    (save-buffer))
  (unless (quorvane-test-open "BAD.PRG") (push "BAD.PRG: no server" lines))
  ;; Flymake waits for a command before it first asks the server's backend.
  (run-hooks 'post-command-hook)
  (when (bound-and-true-p flymake-mode) (flymake-start))
  (quorvane-test-wait (lambda () (flymake-diagnostics)))
  (dolist (diagnostic (flymake-diagnostics))
    (push (format "diagnostic %d %s %s"
                  (line-number-at-pos (flymake-diagnostic-beg diagnostic))
                  (flymake-diagnostic-type diagnostic)
                  (flymake-diagnostic-text diagnostic))
          lines))
  (setq quorvane-test-shown nil)
  (dotimes (_ 2)  ; the user is told once for each stop
    (set-buffer-modified-p t)
    (save-buffer))
  (setq lines (append quorvane-test-shown lines))
  (with-temp-file "result.txt" (insert (mapconcat #'identity (nreverse lines) "\n") "\n")))
(kill-emacs 0)
